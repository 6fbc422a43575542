/*
 * Checks the arithmetic between colour values and pixels in the picker: the saturation and
 * brightness field, the hue strip with its thumb, and the spring animation. Values become
 * positions for drawing, and pointer positions become values for dragging; both directions limit
 * their input to the edges. Sizes without area give no value.
 */
#include <gtest/gtest.h>

#include "App/Settings/ColorPicker/ColorPickerGeometry.hpp"
#include "App/Settings/ColorPicker/HsbColor.hpp"

namespace lumenvale {
namespace {

namespace Geometry = ColorPickerGeometry;
constexpr Geometry::Size pickerField{260, 260};

TEST(ColorPickerGeometryTests, TheMarkerSitsOnTheCornersOfTheExtremes) {
    EXPECT_EQ(Geometry::markerCenter(0, 0, pickerField), (Geometry::Point{0, 260}));
    EXPECT_EQ(Geometry::markerCenter(1, 1, pickerField), (Geometry::Point{260, 0}));
    EXPECT_EQ(Geometry::markerCenter(0, 1, pickerField), (Geometry::Point{0, 0}));
    // Brightness grows upwards while y grows downwards: 0.75 lies at (1 - 0.75) × 260 = 65.
    EXPECT_EQ(Geometry::markerCenter(0.25, 0.75, pickerField), (Geometry::Point{65, 65}));
    // Values outside 0...1 stay on the edge.
    EXPECT_EQ(Geometry::markerCenter(1.5, -0.5, pickerField), (Geometry::Point{260, 260}));
}

TEST(ColorPickerGeometryTests, ADragOutsideTheFieldPinsTheCrossedSide) {
    struct Case {
        Geometry::Point at;
        Geometry::SaturationBrightness values;
    };
    const Case cases[] = {
        {{130, 65}, {0.5, 0.75}}, {{400, 65}, {1, 0.75}}, {{-40, 65}, {0, 0.75}},
        {{130, -30}, {0.5, 1}},   {{130, 300}, {0.5, 0}}, {{-5, 999}, {0, 0}},
    };
    // Each axis is limited on its own: at (400, 65) saturation stops at 1 while brightness stays 1
    // - 65/260 = 0.75.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x);
        EXPECT_EQ(Geometry::valuesAt(c.at, pickerField), c.values);
    }
}

TEST(ColorPickerGeometryTests, AFieldOrStripWithoutAreaPlacesNothing) {
    EXPECT_FALSE(Geometry::valuesAt({0, 0}, {0, 0}));
    EXPECT_FALSE(Geometry::valuesAt({5, 5}, {260, 0}));
    EXPECT_FALSE(Geometry::valuesAt({5, 5}, {-3, 260}));
    EXPECT_FALSE(Geometry::hueAt(0, 0));
    EXPECT_FALSE(Geometry::hueAt(3, -1));
    // Past either end the hue stops at 0 or 1; in between it is x over width, 65/260 = 0.25.
    EXPECT_EQ(Geometry::hueAt(300, 260), 1.0);
    EXPECT_EQ(Geometry::hueAt(-1, 260), 0.0);
    EXPECT_EQ(Geometry::hueAt(65, 260), 0.25);
}

TEST(ColorPickerGeometryTests, TheThumbStaysFourPixelsInsideTheStrip) {
    EXPECT_EQ(Geometry::thumbCenterX(0, 260), 4);
    EXPECT_EQ(Geometry::thumbCenterX(1, 260), 256);
    EXPECT_EQ(Geometry::thumbCenterX(0.5, 260), 130);
    // Hue 0.01 would lie at 2.6 and is pushed in to 4.
    EXPECT_EQ(Geometry::thumbCenterX(0.01, 260), 4);
    // Below 8 px the ends cross and the upper one wins, whatever the hue.
    EXPECT_EQ(Geometry::thumbCenterX(0, 6), 2);
    EXPECT_EQ(Geometry::thumbCenterX(1, 6), 2);
    EXPECT_EQ(Geometry::thumbCenterX(0.5, 0), -4);
}

TEST(ColorPickerGeometryTests, TheStripHasOneHundredAndOneStopsFromRedBackToRed) {
    const auto stops = Geometry::hueStops();
    // One hundred steps of 0.01 need 101 stops to include both ends; the middle one, hue 0.5, is
    // cyan.
    ASSERT_EQ(stops.size(), 101u);
    EXPECT_EQ(stops.front(), (SrgbColor{1, 0, 0}));
    EXPECT_EQ(hex24(stops.back()), 0xFF0000u);
    EXPECT_EQ(hex24(stops[50]), 0x00FFFFu);
    // Each hue is i × 0.01, not a running sum.
    EXPECT_EQ(stops[33], toSrgb({33 * 0.01, 1, 1}));
    EXPECT_EQ(stops[67], toSrgb({67 * 0.01, 1, 1}));
}

TEST(ColorPickerGeometryTests, TheSpringOvershootsAndSettlesWithinItsDuration) {
    EXPECT_EQ(Geometry::springProgress(0), 0);
    double peak = 0;
    // Samples the curve finely enough to catch its highest point, which must pass the target by 5
    // to 20 percent.
    for (double t = 0; t <= Geometry::springDuration; t += 0.005) peak = std::max(peak, Geometry::springProgress(t));
    EXPECT_GT(peak, 1.05);
    EXPECT_LT(peak, 1.2);
    EXPECT_NEAR(Geometry::springProgress(Geometry::springDuration), 1, 0.005);
    EXPECT_NEAR(Geometry::springProgress(0.25), 1, 0.15);
}

}  // namespace
}  // namespace lumenvale
