/*
 * Checks how a wanted window size is forced into the window's limits, and how the subtitle
 * window's own limits are set again after something changed them.
 */
#include <gtest/gtest.h>

#include "App/Window/LumenvaleWindowResizePolicy.hpp"
#include "Platform/System/FakeWindowSystem.hpp"

namespace lumenvale {
namespace {

TEST(LumenvaleWindowResizePolicyTests, ClampsToTheMinimumAndAnyMaximum) {
    FakeWindowSystem system;
    auto& subtitle = system.addWindow("实时字幕", true);
    subtitle.minimum = {650, 46};
    EXPECT_EQ(LumenvaleWindowResizePolicy::clampedSize(subtitle, {300, 20}), (WindowSystem::Size{650, 46}));
    // No maximum was set on this window, so a large size passes unchanged.
    EXPECT_EQ(LumenvaleWindowResizePolicy::clampedSize(subtitle, {5000, 4000}), (WindowSystem::Size{5000, 4000}));

    auto& settings = system.addWindow("设置", true);
    settings.minimum = {680, 680};
    settings.maximum = {680, 1100};
    // Both axes are cut to the maximum: 900 to 680 and 1500 to 1100. Minimum and maximum width are
    // equal, so the width is fixed.
    EXPECT_EQ(LumenvaleWindowResizePolicy::clampedSize(settings, {900, 1500}), (WindowSystem::Size{680, 1100}));
}

TEST(LumenvaleWindowResizePolicyTests, SubtitleLimitsKeepALargerMinimumHeight) {
    FakeWindowSystem system;
    auto& subtitle = system.addWindow("实时字幕", true);
    subtitle.minimum = {10, 120};
    subtitle.maximum = {900, 900};
    LumenvaleWindowResizePolicy::reassertSubtitleLimits(subtitle);
    // The width goes up from 10 to 650, while 120 stays.
    EXPECT_EQ(subtitle.minimum, (WindowSystem::Size{650, 120}));
    EXPECT_EQ(subtitle.maximum, (WindowSystem::Size{0, 0}));
}

}  // namespace
}  // namespace lumenvale
