#include "App/Subtitle/SubtitleToolbarSettingsViewState.hpp"

#include "App/Preferences/AppSettings.hpp"

namespace lumenvale {

int SubtitleToolbarSettingsViewState::visibleActionCount() const {
    int count = 0;
    for (const bool shown : {showLayoutMode, showSwapCaptionOrder, showCopyBilingual, showCopyOriginal,
                             showClearSubtitles, showPinWindow, showHistory, showSettings}) {
        if (shown) ++count;
    }
    return count;
}

SubtitleToolbarSettingsViewState SubtitleToolbarSettingsViewState::capture(const AppSettings& settings) {
    return {
        .translationBackend = settings.translationBackend.get(),
        .translationTargetLanguage = settings.translationTargetLanguage.get(),
        .compactToolbar = settings.compactToolbar.get(),
        .showLayoutMode = settings.showLayoutModeInSubtitleToolbar.get(),
        .showSwapCaptionOrder = settings.showSwapCaptionOrderInSubtitleToolbar.get(),
        .showCopyBilingual = settings.showCopyBilingualInSubtitleToolbar.get(),
        .showCopyOriginal = settings.showCopyOriginalInSubtitleToolbar.get(),
        .showClearSubtitles = settings.showClearSubtitlesInSubtitleToolbar.get(),
        .showPinWindow = settings.showPinWindowInSubtitleToolbar.get(),
        .showHistory = settings.showHistoryInSubtitleToolbar.get(),
        .showSettings = settings.showSettingsInSubtitleToolbar.get(),
        .subtitleLayoutMode = settings.subtitleLayoutMode.get(),
        .swapCaptionOrder = settings.swapCaptionOrder.get(),
        .keepOnTop = settings.keepOnTop.get(),
    };
}

}  // namespace lumenvale
