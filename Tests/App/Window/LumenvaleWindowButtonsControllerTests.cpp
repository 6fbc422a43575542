/*
 * Gives a toolbar height to one of two windows and checks that positionButtons moves the buttons
 * of that window only.
 */
#include <gtest/gtest.h>

#include "App/Window/LumenvaleWindowButtonsController.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Tests/App/Window/RecordedWindowButtons.hpp"

namespace lumenvale {
namespace {

using testing::RecordedButtons;

TEST(LumenvaleWindowButtonsControllerTests, OnlyWindowsWithARecordedHeightArePlaced) {
    FakeWindowSystem system;
    auto& subtitle = system.addWindow("实时字幕", true);
    auto& other = system.addWindow("其他", true);
    LumenvaleWindowButtonsController controller;
    controller.setToolbarHeight(subtitle, 46);
    RecordedButtons placed(3);
    RecordedButtons untouched(3);
    controller.positionButtons(subtitle, placed);
    controller.positionButtons(other, untouched);
    // The second button's slot: 22 for the first plus a step of 20, as in
    // WindowButtonsLayoutTests.
    EXPECT_EQ(placed.origins[1].x, 42);
    EXPECT_TRUE(untouched.calls.empty());
}

}  // namespace
}  // namespace lumenvale
