#pragma once
#include <optional>
#include <string>
#include <vector>

#include "App/Look/SrgbColor.hpp"
#include "App/Session/LiveCaptionDisplayFrame.hpp"
#include "App/Session/SubtitleTranslationStatusViewState.hpp"
#include "App/Subtitle/SubtitleCaptionSettingsViewState.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One line of text in a caption row.
struct CaptionLinePlan {
    std::string text;
    bool streaming = false;  // revealed word by word (a live source sentence)
    double fontSize = 0;
    bool semibold = false;   // semibold source text; medium translation text otherwise
    SrgbColor color;
    double opacity = 1;
    double lineSpacing = 0;  // extra points between wrapped lines

    friend bool operator==(const CaptionLinePlan&, const CaptionLinePlan&) = default;
};

// One row of a caption list, as the renderers decide it from a display frame and the caption settings.
struct CaptionRowPlan {
    enum class Kind { message, striped, fullStatus, compactStatus };

    Kind kind = Kind::striped;
    std::string key;  // reuse identity within its list
    std::vector<CaptionLinePlan> lines;
    bool isCurrent = false;   // the strong stripe
    double bottomSpacing = 0;
    bool reserve = false;     // a compact status row that takes room and shows
    SubtitleTranslationStatusViewState status;

    friend bool operator==(const CaptionRowPlan&, const CaptionRowPlan&) = default;
};

// What the caption lists of the subtitle window show: the source column, the translation column and the bilingual
// comparison, each as rows in order.
namespace SubtitleCaptionRowPlanner {

constexpr double minimumBottomInset = 20;

double bottomInset(const SubtitleCaptionSettingsViewState& settings);
// The row followed when there is no partial row: the last live-tail row, else the last settled one.
std::optional<Uuid> newestSettledId(const ChunkedList<LiveCaptionDisplaySegment>& settled,
                                    const std::vector<LiveCaptionDisplaySegment>& liveTail, bool partialPresent);

std::vector<CaptionRowPlan> sourceRows(const LiveCaptionDisplayFrame& frame,
                                       const SubtitleCaptionSettingsViewState& settings);
// The preview translation while the row it was made from is on screen without a translation, else empty.
std::string shownGhostTranslation(const LiveCaptionDisplayFrame& frame);
// The committed translations, then the preview translation while it is shown.
std::vector<std::string> translationLines(const LiveCaptionDisplayFrame& frame);
std::vector<CaptionRowPlan> translationRows(const std::vector<std::string>& translations, const std::string& ghost,
                                            const SubtitleTranslationStatusViewState& status,
                                            const SubtitleCaptionSettingsViewState& settings);
std::vector<CaptionRowPlan> bilingualRows(const LiveCaptionDisplayFrame& frame,
                                          const SubtitleCaptionSettingsViewState& settings);

// Sizes of the status rows for a translation font size.
double compactStatusFontSize(double translationFontSize);
double compactStatusHeight(double translationFontSize);
double retryIconSize(double statusFontSize);

}  // namespace SubtitleCaptionRowPlanner

}  // namespace lumenvale
