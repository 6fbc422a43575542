#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lumenvale {

// What a menu item does; the view maps each onto its target (the delegate, the menu bridge, the update
// controller, the focused widget or the application).
enum class LumenvaleMenuAction {
    none,
    checkForUpdates,
    showSubtitleWindow,
    showHistoryWindow,
    showSettingsWindow,
    showWindow,  // by tag: 0 subtitle, 1 history, 2 settings
    terminate,
    cut,
    copy,
    paste,
    selectAll,
    copyFormattedBilingualSubtitles,
    copyAllSubtitles,
    clearSubtitles,
};

// One menu item as the builders describe it: a finished, Qt-free menu that the view renders.
struct LumenvaleMenuItem {
    std::string title;
    LumenvaleMenuAction action = LumenvaleMenuAction::none;
    // A lower-case key taking the primary modifier (Ctrl here); empty for none.
    std::string key;
    std::optional<int> tag;
    // Items with an action follow their target's state; an item without one stays disabled.
    bool enabled = true;
    bool isSeparator = false;
    std::vector<LumenvaleMenuItem> submenu;

    static LumenvaleMenuItem separator() {
        LumenvaleMenuItem item;
        item.isSeparator = true;
        item.enabled = false;
        return item;
    }
};

}  // namespace lumenvale
