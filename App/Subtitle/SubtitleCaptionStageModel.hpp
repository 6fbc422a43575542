#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "App/Look/SrgbColor.hpp"
#include "App/Preferences/SubtitleLayoutMode.hpp"
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Subtitle/SubtitleCaptionSettingsViewState.hpp"

namespace lumenvale {

// What the caption area shows for a display frame and the caption settings: the shape of the captions, or one of
// the empty presentations, with the stopping pill over either while a session finishes. It keeps only the branch
// of the last render (for the log line a change of branch writes) and the checking badge's pulse. Main thread only.
class SubtitleCaptionStageModel {
public:
    enum class CaptionEmptyPresentation { idle, preparing, checking, hearing, silent };
    enum class CaptionShape { sourceOnly, bilingualCompare, lyricsSourceOnTop, lyricsTranslationOnTop };

    // Space below each caption row, between a comparison row's two lines, before a striped row and the stripe.
    static constexpr double captionRowSpacing = 16;
    static constexpr double captionRowInnerSpacing = 6;
    static constexpr double captionRowLeadingPadding = 14;
    static constexpr double captionRowStripeWidth = 4;

    // Any row, partial, translation line or non-blank preview translation.
    static bool hasCaptionOutput(const LiveCaptionDisplayFrame& frame);
    // None while there is output; the silent warning in any phase; else by phase (stopping: none).
    static std::optional<CaptionEmptyPresentation> captionEmptyPresentation(const LiveCaptionDisplayFrame& frame);
    // "content", "empty-idle", "empty-checking", "empty-silent" or "clear".
    static std::string_view branchKey(const LiveCaptionDisplayFrame& frame);
    static bool showsStoppingPill(const LiveCaptionDisplayFrame& frame);
    // Bilingual comparison needs translation; otherwise the layout is lyrics.
    static SubtitleLayoutMode layoutMode(const SubtitleCaptionSettingsViewState& state);
    static CaptionShape captionShape(const SubtitleCaptionSettingsViewState& state);
    // Changes whenever the visible caption content changes; reads a fixed number of values, whatever the rows.
    static std::uint64_t captionContentRevision(const LiveCaptionDisplayFrame& frame);
    static SrgbColor color(std::uint32_t hex);
    static SrgbColor sourcePrimaryColor(const SubtitleCaptionSettingsViewState& state);
    static SrgbColor translationPrimaryColor(const SubtitleCaptionSettingsViewState& state);
    static constexpr double sourceSecondaryOpacity = 0.72;

    explicit SubtitleCaptionStageModel(LiveCaptionDisplayStore& display) : display_(display) {}

    // One render of the stage: counts it with its shape in the display store, and logs a change of branch (never
    // on the first render).
    void recordRender(const LiveCaptionDisplayFrame& frame, const SubtitleCaptionSettingsViewState& state);
    const std::optional<std::string>& lastBranchKey() const { return lastBranchKey_; }

    // The checking badge pulses while this is true: it turns true when a checking presentation appears and
    // follows each later change of presentation.
    bool checkingPulse() const { return checkingPulse_; }
    void presentationShown(std::optional<CaptionEmptyPresentation> presentation);

private:
    LiveCaptionDisplayStore& display_;
    std::optional<std::string> lastBranchKey_;
    std::optional<std::optional<CaptionEmptyPresentation>> lastPresentation_;
    bool checkingPulse_ = false;
};

}  // namespace lumenvale
