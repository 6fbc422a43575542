/*
 * Assembles the main menu as plain data: application, edit and window menus, whose entries carry a
 * localized title, an action and sometimes a shortcut key or tag. Nothing is shown or run here;
 * whoever receives the items has to act on them.
 */
#include "App/Launch/Menus/LumenvaleMainMenuBuilder.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

std::string mainMenuText(std::string_view key) { return Localizer::shared().localized(key); }

// The title passed in is the lookup key for the localizer, not the final text, so changing it also
// changes which translation is found.
LumenvaleMenuItem mainMenuItem(std::string_view title, LumenvaleMenuAction action, std::string key = {},
                               std::optional<int> tag = std::nullopt) {
    LumenvaleMenuItem item;
    item.title = mainMenuText(title);
    item.action = action;
    item.key = std::move(key);
    item.tag = tag;
    return item;
}

}  // namespace

LumenvaleMenuItem LumenvaleMainMenuBuilder::appMenuItem() {
    using enum LumenvaleMenuAction;
    // Unlike the other two top-level items, this one gets no title.
    LumenvaleMenuItem top;
    LumenvaleMenuItem about = mainMenuItem("关于 Lumenvale", none);
    // The entry has no action to run, so it is disabled and serves only as a label.
    about.enabled = false;
    top.submenu = {
        about,
        LumenvaleMenuItem::separator(),
        mainMenuItem("检查更新...", checkForUpdates),
        mainMenuItem("设置...", showSettingsWindow, ","),
        LumenvaleMenuItem::separator(),
        mainMenuItem("退出 Lumenvale", terminate, "q"),
    };
    return top;
}

LumenvaleMenuItem LumenvaleMainMenuBuilder::editMenuItem() {
    using enum LumenvaleMenuAction;
    LumenvaleMenuItem top;
    top.title = mainMenuText("编辑");
    // Only the standard text commands carry keys; the three subtitle commands are given none here.
    top.submenu = {
        mainMenuItem("剪切", cut, "x"),
        mainMenuItem("拷贝", copy, "c"),
        mainMenuItem("复制双语字幕", copyFormattedBilingualSubtitles),
        mainMenuItem("复制原文", copyAllSubtitles),
        mainMenuItem("清空字幕", clearSubtitles),
        mainMenuItem("粘贴", paste, "v"),
        mainMenuItem("全选", selectAll, "a"),
    };
    return top;
}

LumenvaleMenuItem LumenvaleMainMenuBuilder::windowMenuItem(bool /*internalToolsEnabled: no internal tools here*/) {
    using enum LumenvaleMenuAction;
    LumenvaleMenuItem top;
    top.title = mainMenuText("窗口");
    // The first three entries share one action and are told apart only by their tags 0, 1 and 2,
    // so a tag must stay matched to its window. The settings entry uses the same "," key as the
    // one in the application menu, which has its own action.
    top.submenu = {
        mainMenuItem("实时字幕", showWindow, "1", 0),
        mainMenuItem("历史记录", showWindow, {}, 1),
        mainMenuItem("设置", showWindow, ",", 2),
        mainMenuItem("检查更新...", checkForUpdates),
    };
    return top;
}

std::vector<LumenvaleMenuItem> LumenvaleMainMenuBuilder::mainMenu() {
    // The items are built afresh on each call, so their titles follow the localizer's current
    // language.
    return {appMenuItem(), editMenuItem(), windowMenuItem(false)};
}

}  // namespace lumenvale
