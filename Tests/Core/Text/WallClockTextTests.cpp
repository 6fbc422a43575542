/*
 * Checks that a time in seconds since 1970 is formatted as whole-second text, in UTC and in the
 * process's time zone. Fractions go down to the earlier second, and values that are not finite
 * print as the epoch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "Core/Text/WallClockText.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"

namespace lumenvale {
namespace {

TEST(WallClockTextTests, FormatsTheWholeSecondAtOrBeforeTheTime) {
    // -0.5 tells rounding down from truncation: cutting towards zero would print
    // 1970-01-01T00:00:00Z.
    const struct {
        double seconds;
        const char* utc;
    } cases[] = {
        {1772917445.999, "2026-03-07T21:04:05Z"},  // a fraction is dropped, never rounded up
        {-0.5, "1969-12-31T23:59:59Z"},
        {std::nan(""), "1970-01-01T00:00:00Z"},
        {std::numeric_limits<double>::infinity(), "1970-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(WallClockText::utc(c.seconds, "%Y-%m-%dT%H:%M:%SZ"), c.utc) << c.seconds;
}

TEST(WallClockTextTests, LocalTextFollowsTheTimeZone) {
    {
        ScopedEnvironment zone("TZ", "Asia/Shanghai");
        // Makes the C library read the changed TZ. Shanghai is eight hours ahead, so 21:04:05 UTC
        // becomes 05:04:05 on the next day.
        tzset();
        EXPECT_EQ(WallClockText::local(1772917445.5, "%Y%m%d-%H%M%S"), "20260308-050405");
        EXPECT_EQ(WallClockText::utc(1772917445.5, "%Y%m%d-%H%M%S"), "20260307-210405");
    }
    // Runs after the block has destroyed the scoped variable, so the library takes up TZ as it
    // stands then; calling it inside would keep Shanghai.
    tzset();
}

}  // namespace
}  // namespace lumenvale
