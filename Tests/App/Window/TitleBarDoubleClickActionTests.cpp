/*
 * Checks what a title bar press does, given its click count, whether the window is full screen and
 * the desktop's double-click setting.
 */
#include <gtest/gtest.h>

#include "App/Window/TitleBarDoubleClickAction.hpp"

namespace lumenvale {
namespace {

using Action = TitleBarDoubleClickAction;

TEST(TitleBarDoubleClickActionTests, DoubleClickFollowsTheDesktopSetting) {
    struct Case {
        std::optional<std::string> setting;
        Action expected;
    };
    // Spelling counts: "Minimize" minimizes, while "minimize" is an unknown word and zooms, as
    // does a missing setting.
    for (const Case& c : {Case{"Minimize", Action::minimize}, Case{"None", Action::nothing},
                          Case{"Maximize", Action::zoom}, Case{"toggle-shade", Action::zoom},
                          Case{"minimize", Action::zoom}, Case{std::nullopt, Action::zoom}}) {
        EXPECT_EQ(titleBarPressAction(2, false, c.setting), c.expected) << c.setting.value_or("unset");
    }
}

TEST(TitleBarDoubleClickActionTests, FullScreenIgnoresDoubleClicksAndSinglePressesAlwaysDrag) {
    EXPECT_EQ(titleBarPressAction(2, true, "Minimize"), Action::nothing);
    EXPECT_EQ(titleBarPressAction(2, true, std::nullopt), Action::nothing);
    EXPECT_EQ(titleBarPressAction(1, false, "Minimize"), Action::drag);
    EXPECT_EQ(titleBarPressAction(1, true, "None"), Action::drag);
    // Only a count of exactly 2 is a double click; a third press drags again.
    EXPECT_EQ(titleBarPressAction(3, false, "Minimize"), Action::drag);
}

}  // namespace
}  // namespace lumenvale
