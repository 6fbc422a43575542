#pragma once
// Caption settings and display segments shared by the caption view tests and the captions benchmark.
#include <string>
#include <utility>

#include "App/Session/Display/LiveCaptionDisplaySegment.hpp"
#include "App/Subtitle/SubtitleCaptionSettingsViewState.hpp"
#include "Core/Translation/GhostTranslationPlanner.hpp"

namespace lumenvale::testing {

// Smooth streaming at 150 ms with the yellow highlight, 26/22-point white and light-blue text.
inline SubtitleCaptionSettingsViewState captionFixtureSettings(bool translationEnabled) {
    SubtitleCaptionSettingsViewState settings;
    settings.translationEnabled = translationEnabled;
    settings.subtitleReviewAutoReturnSeconds = 5;
    settings.smoothStreaming = true;
    settings.smoothPaceMS = 150;
    settings.highlightChanges = true;
    settings.highlightColorHex = 0xFFD60A;
    settings.sourceFontSize = 26;
    settings.translationFontSize = 22;
    settings.sourceFontColorHex = 0xFFFFFF;
    settings.translationFontColorHex = 0x8FD3FF;
    return settings;
}

inline LiveCaptionDisplaySegment captionFixtureSegment(std::string text, std::string translation = "",
                                                       CaptionSegmentState state = CaptionSegmentState::final) {
    LiveCaptionDisplaySegment segment;
    segment.id = Uuid::random();
    segment.normalizedSourceKey = GhostTranslationPlanner::normalizedKey(text);
    segment.sourceText = std::move(text);
    segment.translatedText = std::move(translation);
    segment.state = state;
    return segment;
}

}  // namespace lumenvale::testing
