/*
 * Checks the menu builders by comparing whole menus as flat lists of strings. Each test asks a
 * static builder for its items, turns them into rows with menuRows, and compares titles, keys,
 * tags and separators in one go. Actions are not part of a row, so they are compared by index
 * afterwards, and an index counts separators too. No window or application object is needed, since
 * the builders return plain data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Launch/Menus/LumenvaleLauncherMenuBuilder.hpp"
#include "App/Launch/Menus/LumenvaleMainMenuBuilder.hpp"
#include "App/Launch/Menus/LumenvaleStatusMenuBuilder.hpp"

namespace lumenvale {
namespace {

// "title|key|tag" per item, "-" for a separator.
std::vector<std::string> menuRows(const std::vector<LumenvaleMenuItem>& items) {
    std::vector<std::string> rows;
    for (const auto& item : items) {
        if (item.isSeparator) {
            rows.push_back("-");
            continue;
        }
        // A missing tag leaves the last field empty while tag 0 prints as "0", so "实时字幕|1|0" and
        // "实时字幕||" are different rows.
        rows.push_back(item.title + "|" + item.key + "|" + (item.tag ? std::to_string(*item.tag) : ""));
    }
    return rows;
}

TEST(LumenvaleMenuBuildersTests, MainMenuHasItsThreeMenusInOrder) {
    // In the test bodies: a unity build puts other tests' enumerators beside these.
    using enum LumenvaleMenuAction;
    const auto menu = LumenvaleMainMenuBuilder::mainMenu();
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].title, "");
    EXPECT_EQ(menuRows(menu[0].submenu),
              (std::vector<std::string>{"关于 Lumenvale||", "-", "检查更新...||", "设置...|,|", "-",
                                        "退出 Lumenvale|q|"}));
    // The first row only shows text: it is disabled and its action is none.
    EXPECT_FALSE(menu[0].submenu[0].enabled);
    EXPECT_EQ(menu[0].submenu[0].action, none);
    EXPECT_EQ(menu[0].submenu[2].action, checkForUpdates);
    EXPECT_EQ(menu[0].submenu[3].action, showSettingsWindow);
    EXPECT_EQ(menu[0].submenu[5].action, terminate);

    EXPECT_EQ(menu[1].title, "编辑");
    EXPECT_EQ(menuRows(menu[1].submenu),
              (std::vector<std::string>{"剪切|x|", "拷贝|c|", "复制双语字幕||", "复制原文||", "清空字幕||", "粘贴|v|",
                                        "全选|a|"}));
    // This menu has no separator, so entry n of the list belongs to row n of the submenu.
    const std::vector<LumenvaleMenuAction> editActions = {cut, copy, copyFormattedBilingualSubtitles,
                                                          copyAllSubtitles, clearSubtitles, paste, selectAll};
    for (std::size_t index = 0; index < editActions.size(); ++index) {
        EXPECT_EQ(menu[1].submenu[index].action, editActions[index]) << index;
    }

    EXPECT_EQ(menu[2].title, "窗口");
    // The tags 0, 1 and 2 are the numbers that ApplicationController::showWindow takes for the
    // same three windows; the update row opens none of them and has no tag.
    EXPECT_EQ(menuRows(menu[2].submenu),
              (std::vector<std::string>{"实时字幕|1|0", "历史记录||1", "设置|,|2", "检查更新...||"}));
    EXPECT_EQ(menu[2].submenu[3].action, checkForUpdates);
}

TEST(LumenvaleMenuBuildersTests, TrayAndLauncherMenus) {
    using enum LumenvaleMenuAction;
    const auto status = LumenvaleStatusMenuBuilder::makeMenu();
    EXPECT_EQ(menuRows(status), (std::vector<std::string>{"实时字幕||", "显示历史||", "设置||", "检查更新...||", "-",
                                                          "退出 Lumenvale|q|"}));
    // Only the four rows before the separator at index 4 are listed; the quit row behind it, at
    // index 5, is compared on its own.
    const std::vector<LumenvaleMenuAction> statusActions = {showSubtitleWindow, showHistoryWindow, showSettingsWindow,
                                                            checkForUpdates};
    for (std::size_t index = 0; index < statusActions.size(); ++index) {
        EXPECT_EQ(status[index].action, statusActions[index]) << index;
    }
    EXPECT_EQ(status[5].action, terminate);

    const auto dock = LumenvaleLauncherMenuBuilder::makeMenu();
    EXPECT_EQ(menuRows(dock), (std::vector<std::string>{"实时字幕||", "历史记录||", "设置||"}));
    EXPECT_EQ(dock[1].action, showHistoryWindow);
}

}  // namespace
}  // namespace lumenvale
