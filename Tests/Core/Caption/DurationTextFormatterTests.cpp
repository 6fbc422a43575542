/*
 * These tests fix the text forms of a duration: compact, clock, minutes and seconds, and spoken.
 * The forms that take fractional seconds round to whole seconds before splitting them into fields.
 * Negative values read as zero in all of the forms. The tables hold values around the points where
 * rounding or a carry changes the text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "Core/Caption/DurationTextFormatter.hpp"

namespace lumenvale {
namespace {

TEST(DurationTextFormatterTests, CompactRoundsHalfAwayFromZeroAndSwitchesToHoursAt3600) {
    struct Case {
        double seconds;
        const char* expected;
    };
    // Rounding comes before the choice of format: 3599.49 becomes 3599 and stays "59:59", while
    // 3599.5 becomes 3600 and gains an hours field. Hours are not padded and may grow past two
    // digits.
    const Case cases[] = {
        {0, "00:00"},        {-3, "00:00"},     {-0.4, "00:00"},     {-0.5, "00:00"},       {0.49, "00:00"},
        {0.5, "00:01"},      {59.5, "01:00"},   {61, "01:01"},       {3599.4, "59:59"},     {3599.49, "59:59"},
        {3599.5, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}, {360000, "100:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DurationTextFormatter::compact(c.seconds), c.expected) << "seconds: " << c.seconds;
    }
}

TEST(DurationTextFormatterTests, CompactOfNonFiniteAndHugeValuesStaysWellFormed) {
    EXPECT_EQ(DurationTextFormatter::compact(std::numeric_limits<double>::quiet_NaN()), "00:00");
    EXPECT_EQ(DurationTextFormatter::compact(-std::numeric_limits<double>::infinity()), "00:00");
    // Clamped to the largest whole second count a 64-bit integer holds.
    const std::string largest = "2562047788015215:30:07";
    // The largest signed 64-bit value, 9223372036854775807, is 2562047788015215 hours plus 1807
    // seconds, which is 30:07.
    EXPECT_EQ(DurationTextFormatter::compact(std::numeric_limits<double>::infinity()), largest);
    EXPECT_EQ(DurationTextFormatter::compact(1e300), largest);
}

TEST(DurationTextFormatterTests, CompactSinceMeasuresFromStartAndTreatsFutureStartsAsZero) {
    // The difference is 65.4 seconds, rounded to 65. A start later than now gives a negative
    // difference and so reads as zero, as do the non-finite starts below.
    EXPECT_EQ(DurationTextFormatter::compactSince(1000.0, 1065.4), "01:05");
    EXPECT_EQ(DurationTextFormatter::compactSince(2000.0, 1000.0), "00:00");
    EXPECT_EQ(DurationTextFormatter::compactSince(std::numeric_limits<double>::quiet_NaN(), 10.0), "00:00");
    EXPECT_EQ(DurationTextFormatter::compactSince(std::numeric_limits<double>::infinity(), 10.0), "00:00");

    // Without a second argument the current time is taken from the system, so the start has to be
    // in seconds since the epoch.
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_EQ(DurationTextFormatter::compactSince(now + 3600), "00:00");
    // An hour and a half ago reads in hours whatever the few milliseconds the call takes.
    EXPECT_EQ(DurationTextFormatter::compactSince(now - 5400).substr(0, 5), "1:30:");
}

TEST(DurationTextFormatterTests, ClockAndMinutesAndSecondsPadEveryField) {
    struct Case {
        std::int64_t seconds;
        const char* clock;
        const char* minutesAndSeconds;
    };
    // Clock always shows hours, while minutesAndSeconds never carries into them: 3725 is 62 * 60 +
    // 5 and reads "62:05".
    const Case cases[] = {
        {0, "00:00:00", "00:00"},    {59, "00:00:59", "00:59"},        {-5, "00:00:00", "00:00"},
        {3725, "01:02:05", "62:05"}, {360000, "100:00:00", "6000:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DurationTextFormatter::clock(c.seconds), c.clock) << c.seconds;
        EXPECT_EQ(DurationTextFormatter::minutesAndSeconds(c.seconds), c.minutesAndSeconds) << c.seconds;
    }
}

TEST(DurationTextFormatterTests, SpokenNamesTheNonZeroPartsInWords) {
    // Zero parts are skipped, so 3605 names hours and seconds but no minutes. If every part is
    // zero, the seconds are still named, so the text is never empty. 3725.6 is rounded to 3726
    // first, hence 6 seconds.
    const std::pair<double, const char*> cases[] = {
        {20.0, "20 秒"},         {75.4, "1 分 15 秒"},         {180.0, "3 分"},
        {3605.0, "1 小时 5 秒"}, {3725.6, "1 小时 2 分 6 秒"}, {0.0, "0 秒"},
        {0.4, "0 秒"},           {-5.0, "0 秒"},               {std::nan(""), "0 秒"},
    };
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(DurationTextFormatter::spoken(seconds), expected) << seconds;
}

}  // namespace
}  // namespace lumenvale
