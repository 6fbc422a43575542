/*
 * Pins how DateText turns seconds since 1970 into UTC text and back, and into a file stamp in
 * local time. The writer drops fractions of a second and the reader refuses them, so a round trip
 * is exact for whole seconds only. A time outside the years 0000 to 9999 fails isWritable, yet
 * still gives text that the reader accepts.
 */
#include "App/Recordings/DateText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace lumenvale {
namespace {

TEST(DateTextTests, FormatsUTCWithWholeSeconds) {
    EXPECT_EQ(DateText::iso8601(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(DateText::iso8601(1772917445.0), "2026-03-07T21:04:05Z");
    // The fraction is cut, not rounded: .999 still reads as second 05.
    EXPECT_EQ(DateText::iso8601(1772917445.999), "2026-03-07T21:04:05Z");
    EXPECT_EQ(DateText::iso8601(951782400.0), "2000-02-29T00:00:00Z");
}

TEST(DateTextTests, ParsesOnlyTheInternetDateTimeForm) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"2026-03-07T21:04:05Z", 1772917445.0},
        {"2026-03-07T22:04:05+01:00", 1772917445.0},
        {"2026-03-07T20:04:05-01:00", 1772917445.0},
        {"1969-12-31T23:59:59Z", -1.0},
        {"2000-02-29T00:00:00Z", 951782400.0},
        {"2026-03-07T21:04:05.5Z", std::nullopt},
        {"2026-03-07 21:04:05Z", std::nullopt},
        {"2026-03-07T21:04:05", std::nullopt},
        {"2026-02-29T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-03-07T24:00:00Z", std::nullopt},
        {"26-03-07T21:04:05Z", std::nullopt},
        {"", std::nullopt},
    };
    // The text goes into the failure message, which otherwise would not tell which row failed.
    for (const auto& c : cases) EXPECT_EQ(DateText::parseISO8601(c.text), c.seconds) << c.text;
}

TEST(DateTextTests, EveryDateItReadsItWritesBackInTheSameForm) {
    // Years below 1000 keep four digits; offsets that would carry a date past either end are refused.
    for (const char* text : {"0999-06-01T12:00:00Z", "0000-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
        const auto seconds = DateText::parseISO8601(text);
        ASSERT_TRUE(seconds) << text;
        EXPECT_TRUE(DateText::isWritable(*seconds)) << text;
        EXPECT_EQ(DateText::iso8601(*seconds), text);
    }
    // The offset is subtracted, so midnight at +01:00 is 23:00 UTC on the day before year 0000
    // begins.
    EXPECT_EQ(DateText::parseISO8601("0000-01-01T00:00:00+01:00"), std::nullopt);
    EXPECT_EQ(DateText::parseISO8601("9999-12-31T23:59:59-01:00"), std::nullopt);

    // Beyond the four-digit years a date cannot be written; the text stays one the reader takes.
    for (const double seconds : {1e300, -1e300, 253402300800.0, -62167219201.0}) {
        EXPECT_FALSE(DateText::isWritable(seconds)) << seconds;
        EXPECT_TRUE(DateText::parseISO8601(DateText::iso8601(seconds))) << seconds;
    }
    EXPECT_FALSE(DateText::isWritable(std::nan("")));
    EXPECT_EQ(DateText::iso8601(1e300), "9999-12-31T23:59:59Z");
    EXPECT_FALSE(DateText::localFileStamp(1e300).empty());
}

TEST(DateTextTests, FileStampUsesTheLocalTimeZone) {
    const char* previous = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // 21:04:05 UTC plus eight hours is 05:04:05 on the next day. EXPECT, not ASSERT, lets a
    // failure still reach the restore below.
    EXPECT_EQ(DateText::localFileStamp(1772917445.7), "20260308-050405");
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
}  // namespace lumenvale
