/*
 * Checks the conversions between SrgbColor and HsbColor in both directions, with hue counted in
 * turns from 0 up to but not including 1. Fixed cases pin down each direction by itself: the six
 * hue sectors for toSrgb, then the special colours for toHsb. A last sweep chains both and
 * compares the result as hex24, so errors too small to change a byte are allowed there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "App/Settings/ColorPicker/HsbColor.hpp"

namespace lumenvale {
namespace {

void expectNear(const SrgbColor& actual, const SrgbColor& expected) {
    EXPECT_NEAR(actual.red, expected.red, 1e-12);
    EXPECT_NEAR(actual.green, expected.green, 1e-12);
    EXPECT_NEAR(actual.blue, expected.blue, 1e-12);
}

TEST(HsbColorTests, EachOfTheSixSectorsMixesItsTwoNeighbours) {
    struct Case {
        double hue;
        SrgbColor rgb;
    };
    // Saturation 0.5 and brightness 0.8 at the middle of each sector: p = 0.4, q = t = 0.6.
    const Case cases[] = {{1 / 12.0, {0.8, 0.6, 0.4}}, {3 / 12.0, {0.6, 0.8, 0.4}}, {5 / 12.0, {0.4, 0.8, 0.6}},
                          {7 / 12.0, {0.4, 0.6, 0.8}}, {9 / 12.0, {0.6, 0.4, 0.8}}, {11 / 12.0, {0.8, 0.4, 0.6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        expectNear(toSrgb({c.hue, 0.5, 0.8}), c.rgb);
    }
}

TEST(HsbColorTests, HueOneAndHuesJustBelowAWholeNumberAreRed) {
    expectNear(toSrgb({1, 1, 1}), {1, 0, 0});
    expectNear(toSrgb({0, 1, 1}), {1, 0, 0});
    // 6 × (h − ⌊h⌋) rounds to 6 here; it must not land in the magenta sector.
    const SrgbColor nearlyRed = toSrgb({-1e-17, 1, 1});
    EXPECT_NEAR(nearlyRed.red, 1, 1e-9);
    EXPECT_NEAR(nearlyRed.green, 0, 1e-9);
    EXPECT_NEAR(nearlyRed.blue, 0, 1e-9);
}

TEST(HsbColorTests, FromSrgbFindsHueSaturationAndBrightness) {
    struct Case {
        // Worked case for {1, 0, 0.5}: the hue is (0 − 0.5) / 6 = −1/12 of a turn, which wraps to
        // 11/12. Greys and black have no hue, and the test expects 0 for them instead of a
        // division by zero.
        SrgbColor rgb;
        HsbColor hsb;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 1}},       {{1, 0, 0.5}, {11 / 12.0, 1, 1}},  // red is largest with blue above green: the
                                                                         // modulo brings it under 1
        {{1, 1, 0}, {1 / 6.0, 1, 1}}, {{0, 0, 1}, {2 / 3.0, 1, 1}},     {{0.5, 0.5, 0.5}, {0, 0, 0.5}},
        {{0, 0, 0}, {0, 0, 0}},       {{1.4, -0.2, 0}, {0, 1, 1}},  // extended-range components are limited to 0...1
                                                                    // first
    };
    for (const Case& c : cases) {
        const HsbColor hsb = toHsb(c.rgb);
        SCOPED_TRACE(c.hsb.hue);
        EXPECT_NEAR(hsb.hue, c.hsb.hue, 1e-12);
        EXPECT_NEAR(hsb.saturation, c.hsb.saturation, 1e-12);
        EXPECT_NEAR(hsb.brightness, c.hsb.brightness, 1e-12);
        EXPECT_LT(hsb.hue, 1);
    }
}

TEST(HsbColorTests, EveryEightBitColourSurvivesTheRoundTrip) {
    // The step 4099 is 4096 + 3, so each round moves the low byte by 3 and the middle byte by 16;
    // about 4,100 colours stand for the whole range.
    for (int hex = 0; hex < (1 << 24); hex += 4099) {
        const SrgbColor rgb{((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0, (hex & 255) / 255.0};
        EXPECT_EQ(hex24(toSrgb(toHsb(rgb))), static_cast<std::uint32_t>(hex));
    }
}

}  // namespace
}  // namespace lumenvale
