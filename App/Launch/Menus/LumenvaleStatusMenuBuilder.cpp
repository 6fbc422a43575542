/*
 * Describes the status icon's menu as plain data: a local helper localizes each title and pairs it
 * with an action, and the view receives the finished list by value.
 */
#include "App/Launch/Menus/LumenvaleStatusMenuBuilder.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::vector<LumenvaleMenuItem> LumenvaleStatusMenuBuilder::makeMenu() {
    using enum LumenvaleMenuAction;
    const auto item = [](std::string_view title, LumenvaleMenuAction action, std::string key = {}) {
        LumenvaleMenuItem made;
        made.title = Localizer::shared().localized(title);
        made.action = action;
        made.key = std::move(key);
        return made;
    };
    // Just the quit item passes a key; the others keep the empty default.
    return {
        item("实时字幕", showSubtitleWindow),
        item("显示历史", showHistoryWindow),
        item("设置", showSettingsWindow),
        item("检查更新...", checkForUpdates),
        LumenvaleMenuItem::separator(),
        item("退出 Lumenvale", terminate, "q"),
    };
}

}  // namespace lumenvale
