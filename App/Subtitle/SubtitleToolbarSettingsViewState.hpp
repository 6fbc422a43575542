#pragma once
#include <string>
#include <vector>

#include "App/Preferences/SubtitleLayoutMode.hpp"

namespace lumenvale {

class AppSettings;

// The options the subtitle toolbar and its menus draw with, copied from the settings store. The back end keeps its
// stored name: the menus tell "关闭" from "Off".
struct SubtitleToolbarSettingsViewState {
    std::string translationBackend;
    std::string translationTargetLanguage;
    // Targets listed but not to be picked: no installed pair from the source language.
    std::vector<std::string> unselectableTranslationTargets;
    bool compactToolbar = false;
    bool showLayoutMode = false;
    bool showSwapCaptionOrder = false;
    bool showCopyBilingual = false;
    bool showCopyOriginal = false;
    bool showClearSubtitles = false;
    bool showPinWindow = false;
    bool showHistory = false;
    bool showSettings = false;
    SubtitleLayoutMode subtitleLayoutMode = SubtitleLayoutMode::bilingualCompare;
    bool swapCaptionOrder = false;
    bool keepOnTop = false;

    // How many of the eight optional buttons are shown (compactToolbar is not one of them).
    int visibleActionCount() const;

    static SubtitleToolbarSettingsViewState capture(const AppSettings& settings);
    friend bool operator==(const SubtitleToolbarSettingsViewState&, const SubtitleToolbarSettingsViewState&) = default;
};

}  // namespace lumenvale
