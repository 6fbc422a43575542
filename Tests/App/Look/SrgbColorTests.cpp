/*
 * Feeds hex24 a table of optional colours and compares the packed 24-bit result, printing the
 * expected value in hex when a row fails.
 */
#include "App/Look/SrgbColor.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lumenvale {
namespace {

TEST(SrgbColorTests, Hex24RoundsHalfAwayFromZeroAndKeepsBytesApart) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Components are clamped and scaled to 255, so 0.5 gives 127.5 and rounds to 128 (0x80), while
    // NaN packs as 0.
    const struct {
        std::optional<SrgbColor> color;
        std::uint32_t hex;
    } cases[] = {
        {SrgbColor{1, 0, 0}, 0xFF0000},
        {SrgbColor{0.5, 0.5, 0.5}, 0x808080},
        {SrgbColor{33 / 255.0, 187 / 255.0, 84 / 255.0}, 0x21BB54},
        {SrgbColor{0, 0, 0}, 0x000000},
        {std::nullopt, 0xFFFFFF},
        {SrgbColor{1.2, -0.1, 0.0}, 0xFF0000},
        {SrgbColor{nan, 1, nan}, 0x00FF00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex24(c.color), c.hex) << std::hex << c.hex;
    }
}

}  // namespace
}  // namespace lumenvale
