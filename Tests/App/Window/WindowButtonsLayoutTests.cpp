/*
 * Checks the arithmetic that places window buttons side by side, centred in a band of a given
 * height.
 */
#include <gtest/gtest.h>

#include "App/Window/WindowButtonsLayout.hpp"
#include "Tests/App/Window/RecordedWindowButtons.hpp"

namespace lumenvale {
namespace {

using testing::RecordedButtons;

TEST(WindowButtonsLayoutTests, ButtonsSitInConsecutiveSlotsCentredInTheBand) {
    RecordedButtons closeAndZoom(2);
    WindowButtonsLayout{22, 20}.positionButtons(closeAndZoom, 46);
    EXPECT_EQ(closeAndZoom.origins[0].x, 22);
    EXPECT_EQ(closeAndZoom.origins[1].x, 42);
    // (46 - 12) / 2 = 17 with buttons 12 high; a band of 60 gives 24 below.
    EXPECT_EQ(closeAndZoom.origins[0].y, 17);

    RecordedButtons three(3);
    WindowButtonsLayout{22, 20}.positionButtons(three, 60);
    // The third slot: 22 + 2 * 20.
    EXPECT_EQ(three.origins[2].x, 62);
    EXPECT_EQ(three.origins[2].y, 24);
}

}  // namespace
}  // namespace lumenvale
