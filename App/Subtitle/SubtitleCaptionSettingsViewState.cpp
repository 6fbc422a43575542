/*
 * Copies the caption options out of the settings store into one plain value, so that readers work
 * from a fixed set and two captures can be compared field by field.
 */
#include "App/Subtitle/SubtitleCaptionSettingsViewState.hpp"

#include "App/Preferences/AppSettings.hpp"

namespace lumenvale {

SubtitleCaptionSettingsViewState SubtitleCaptionSettingsViewState::capture(const AppSettings& settings) {
    // Designated initialisers must follow the declaration order of the struct. A field left out
    // here still compiles and keeps its default from the header, whatever the setting says.
    return {
        .translationEnabled = !TranslationSupport::isDisabledBackend(settings.translationBackend.get()),
        .subtitleLayoutMode = settings.subtitleLayoutMode.get(),
        .swapCaptionOrder = settings.swapCaptionOrder.get(),
        .mergeBilingualRows = settings.mergeBilingualRows.get(),
        .subtitleBottomPadding = settings.subtitleBottomPadding.get(),
        .subtitleReviewAutoReturnSeconds = settings.subtitleReviewAutoReturnSeconds.get(),
        .smoothStreaming = settings.smoothStreaming.get(),
        .smoothPaceMS = settings.smoothPaceMS.get(),
        .highlightChanges = settings.highlightChanges.get(),
        .highlightColorHex = settings.highlightColorHex.get(),
        .sourceFontSize = settings.sourceFontSize.get(),
        .translationFontSize = settings.translationFontSize.get(),
        .sourceFontColorHex = settings.sourceFontColorHex.get(),
        .translationFontColorHex = settings.translationFontColorHex.get(),
        .captionReadAloud = settings.captionReadAloud.get(),
    };
}

}  // namespace lumenvale
