/*
 * Builds a flat menu for the subtitle, history and settings windows; titles are localized at the
 * time of the call, so a later language change needs a new menu.
 */
#include "App/Launch/Menus/LumenvaleLauncherMenuBuilder.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::vector<LumenvaleMenuItem> LumenvaleLauncherMenuBuilder::makeMenu() {
    using enum LumenvaleMenuAction;
    const auto item = [](std::string_view title, LumenvaleMenuAction action) {
        LumenvaleMenuItem made;
        made.title = Localizer::shared().localized(title);
        made.action = action;
        return made;
    };
    return {item("实时字幕", showSubtitleWindow), item("历史记录", showHistoryWindow),
            item("设置", showSettingsWindow)};
}

}  // namespace lumenvale
