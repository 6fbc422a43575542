/*
 * Copies the toolbar's options into a plain value and counts its visible buttons. Because the
 * value holds copies, comparing two of them shows whether anything the toolbar reads has changed.
 */
#include "App/Subtitle/SubtitleToolbarSettingsViewState.hpp"

#include "App/Preferences/AppSettings.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

int SubtitleToolbarSettingsViewState::visibleActionCount() const {
    int count = 0;
    // These must be the flags SubtitleToolbarModel::actionButtons() tests. With only showPinWindow
    // and showHistory set the count is 2, enough for a collapse button.
    for (const bool shown : {showLayoutMode, showSwapCaptionOrder, showCopyBilingual, showCopyOriginal,
                             showClearSubtitles, showPinWindow, showHistory, showSettings}) {
        if (shown) ++count;
    }
    return count;
}

SubtitleToolbarSettingsViewState SubtitleToolbarSettingsViewState::capture(const AppSettings& settings) {
    std::vector<std::string> unselectable;
    // Kept in the order of the language list: vector equality depends on order, and an unchanged
    // set must compare equal.
    for (const TranslationTargetLanguage& language : TranslationSupport::targetLanguages()) {
        if (!settings.translationTargetSelectable(language.id)) unselectable.push_back(language.id);
    }
    // Designated initialisers must follow the declaration order of the fields. A new field left
    // out here would silently keep its default.
    return {
        .translationBackend = settings.translationBackend.get(),
        .translationTargetLanguage = settings.translationTargetLanguage.get(),
        .unselectableTranslationTargets = std::move(unselectable),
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
