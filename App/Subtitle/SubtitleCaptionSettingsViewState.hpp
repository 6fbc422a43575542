#pragma once
#include <cstdint>

#include "App/Preferences/CaptionReadAloud.hpp"
#include "App/Preferences/SubtitleLayoutMode.hpp"

namespace lumenvale {

class AppSettings;

// The display options the caption stage and its renderers draw with, copied from the settings store.
struct SubtitleCaptionSettingsViewState {
    bool translationEnabled = true;  // false when the back end is the disabled one, whichever name it has
    SubtitleLayoutMode subtitleLayoutMode = SubtitleLayoutMode::bilingualCompare;
    bool swapCaptionOrder = false;
    bool mergeBilingualRows = false;
    std::int64_t subtitleBottomPadding = 0;
    std::int64_t subtitleReviewAutoReturnSeconds = 0;
    bool smoothStreaming = false;
    std::int64_t smoothPaceMS = 0;
    bool highlightChanges = false;
    std::uint32_t highlightColorHex = 0;
    std::int64_t sourceFontSize = 0;
    std::int64_t translationFontSize = 0;
    std::uint32_t sourceFontColorHex = 0;
    std::uint32_t translationFontColorHex = 0;
    CaptionReadAloud captionReadAloud = CaptionReadAloud::both;

    static SubtitleCaptionSettingsViewState capture(const AppSettings& settings);
    friend bool operator==(const SubtitleCaptionSettingsViewState&, const SubtitleCaptionSettingsViewState&) = default;
};

}  // namespace lumenvale
