/*
 * Checks the arithmetic between a settings slider's pointer position, its value and its thumb. A
 * position from 0 to 1 becomes a raw value between the bounds, is rounded to a multiple of the
 * step and is then clamped; fraction() goes the other way, from value to position.
 */
#include "App/Settings/SettingsSliderGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace lumenvale {
namespace {

namespace SliderGeometry = SettingsSliderGeometry;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SettingsSliderGeometryTests, ValuesAreOnAGridCountedFromZeroThenClampedLowerFirst) {
    struct Case {
        const char* name;
        double p, lower, upper, step, expected;
    };
    // Worked case: position 0.49 on 5...25 gives raw 5 + 0.49 × 20 = 14.8, and 1.48 steps round to
    // 1, so 10. With bounds 10 and 5, position 0.3 gives 8.5, rounded to 9, raised to 10, then
    // lowered to 5: the upper bound wins because it is applied last.
    const std::vector<Case> cases = {
        {"5...25 step 10, raw 5 rounds up to 10", 0, 5, 25, 10, 10},
        {"raw just under 15 stays 10", 0.49, 5, 25, 10, 10},
        {"raw 15 goes away from zero to 20", 0.5, 5, 25, 10, 20},
        {"raw 25 gives 30, lowered to 25", 1, 5, 25, 10, 25},
        {"raw 2.5 step 1", 0.625, -10, 10, 1, 3},
        {"raw -2.5 step 1", 0.375, -10, 10, 1, -3},
        {"lower above upper writes the upper", 0.3, 10, 5, 1, 5},
        {"lower above upper at the left end", 0, 10, 5, 0, 5},
        {"equal bounds", 0.8, 7, 7, 1, 7},
        {"not a number acts as the left end", nan, 0, 100, 1, 0},
        {"step 0 keeps the raw value", 0.123, 0, 1, 0, 0.123},
        {"negative step keeps the raw value", 0.25, 0, 2, -1, 0.5},
        {"left of the track", -0.5, 0, 100, 5, 0},
        {"right of the track", 1.7, 0, 100, 5, 100},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SliderGeometry::value(c.p, c.lower, c.upper, c.step), c.expected) << c.name;
    }
}

TEST(SettingsSliderGeometryTests, ThePointerNeverProducesTheOffGridLowerBound) {
    std::set<double> produced;
    // Runs from −0.1 to 1.1, past both ends. The position must be limited before it is scaled:
    // −0.1 would otherwise give raw 3, round to 0 and be clamped to 5, which the expected set
    // leaves out.
    for (int i = -100; i <= 1100; ++i) produced.insert(SliderGeometry::value(i / 1000.0, 5, 25, 10));
    EXPECT_EQ(produced, (std::set<double>{10, 20, 25}));
}

TEST(SettingsSliderGeometryTests, FractionAndThumbKeepTheThumbOnTheTrack) {
    EXPECT_DOUBLE_EQ(SliderGeometry::fraction(50, 0, 200), 0.25);
    EXPECT_DOUBLE_EQ(SliderGeometry::fraction(-5, 0, 10), 0);
    EXPECT_DOUBLE_EQ(SliderGeometry::fraction(15, 0, 10), 1);
    EXPECT_DOUBLE_EQ(SliderGeometry::fraction(nan, 0, 10), 0);
    // An empty or reversed range gives 0, not a division by zero or a negative fraction.
    EXPECT_DOUBLE_EQ(SliderGeometry::fraction(7, 7, 7), 0);
    EXPECT_DOUBLE_EQ(SliderGeometry::fraction(7, 10, 5), 0);

    // The centre stays half a thumb, 14, from either end: 14...286 on a track of 300, and the
    // single point 14 on a track of 28.
    const double w = SliderGeometry::trackWidth(300, 28);
    EXPECT_DOUBLE_EQ(SliderGeometry::thumbCentre(0, 28, w), 14);        // touches the left end
    EXPECT_DOUBLE_EQ(SliderGeometry::thumbCentre(300, 28, w), 286);     // touches the right end
    EXPECT_DOUBLE_EQ(SliderGeometry::thumbCentre(150, 28, w), 150);
    EXPECT_DOUBLE_EQ(SliderGeometry::trackWidth(10, 28), 28);           // never narrower than the thumb
    EXPECT_DOUBLE_EQ(SliderGeometry::thumbCentre(28, 28, SliderGeometry::trackWidth(10, 28)), 14);
}

}  // namespace
}  // namespace lumenvale
