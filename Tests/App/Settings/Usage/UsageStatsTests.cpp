/*
 * Checks how recordings turn into the numbers and texts of the usage pane. Catalogue entries are
 * filtered into items with a duration, items inside a calendar period are gathered into a snapshot
 * of buckets, records and averages, and formatting functions turn the results into Chinese or
 * English text. The fixture supplies real files in a temporary folder, a calendar and a context
 * that carries the current time, the locale and the lookup for bilingual sidecars. Times are
 * passed in, so expected values do not depend on the day of the run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>
#include <string>
#include <vector>

#include "App/Settings/Usage/UsageCatalogItem.hpp"
#include "App/Settings/Usage/UsageDates.hpp"
#include "App/Settings/Usage/UsageStatsCacheKey.hpp"
#include "App/Settings/Usage/UsageStatsSnapshot.hpp"
#include "App/Settings/Usage/UsageTexts.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// Usage statistics in Shanghai's zone (no daylight-saving time) unless a test says otherwise.
class UsageStatsTests : public ::testing::Test {
protected:
    UsageCalendar calendar{"Asia/Shanghai"};
    TemporaryFolder folder;

    double at(int year, int month, int day, int hour = 0, int minute = 0) {
        return *calendar.date(year, month, day) + hour * 3600.0 + minute * 60.0;
    }
    // The lambda builds the same path that bilingual() writes to, so a text saved for number n is
    // found through uuid(n). It captures the fixture and must not outlive it.
    UsageContext context(double now) {
        return {calendar, now, "zh-Hans",
                [this](const Uuid& id) { return folder / (id.uuidString() + ".bilingual.txt"); }};
    }
    static Uuid uuid(int n) {
        return *Uuid::parse("00000000-0000-4000-8000-" + std::string(12 - std::to_string(n).size(), '0') +
                            std::to_string(n));
    }
    // Writes a real file beside the metadata, because an entry whose file is gone is refused.
    // byteCount is only what the metadata claims; the file holds five bytes whatever the argument.
    RecordingMetadata recording(int n, double startedAt, double duration, std::string extension = "wav",
                                std::int64_t byteCount = 100000) {
        RecordingMetadata entry;
        entry.id = uuid(n);
        entry.startedAt = startedAt;
        entry.endedAt = startedAt + duration;
        entry.duration = duration;
        entry.filePath = (folder / (std::to_string(n) + "." + extension)).string();
        entry.byteCount = byteCount;
        TemporaryFolder::writeAll(entry.filePath, "audio");
        return entry;
    }
    // Takes the recording's own end as the current time, so with a positive duration the start is
    // in the past. The result is dereferenced unchecked: pass only recordings that are accepted.
    UsageCatalogItem item(int n, double startedAt, double duration, std::optional<std::string> note = std::nullopt) {
        auto entry = recording(n, startedAt, duration);
        entry.note = std::move(note);
        return *UsageCatalogItem::make(entry, startedAt + duration);
    }
    void bilingual(int n, const std::string& text) {
        TemporaryFolder::writeAll(folder / (uuid(n).uuidString() + ".bilingual.txt"), text);
    }
};

TEST_F(UsageStatsTests, OnlyRecordingsThatCanCountBecomeItems) {
    const double start = at(2025, 3, 10, 9);
    const double now = start + 600;
    EXPECT_TRUE(UsageCatalogItem::make(recording(1, start, 60), now));
    auto gone = recording(2, start, 60);
    std::filesystem::remove(gone.filePath);
    EXPECT_FALSE(UsageCatalogItem::make(gone, now));
    // The limit for m4a looks at the claimed size and is exclusive: 16384 bytes are refused, 16385
    // accepted. The WAV entry passes with just 100.
    EXPECT_FALSE(UsageCatalogItem::make(recording(3, start, 60, "m4a", 16384), now));
    EXPECT_TRUE(UsageCatalogItem::make(recording(4, start, 60, "m4a", 16385), now));
    EXPECT_TRUE(UsageCatalogItem::make(recording(5, start, 60, "WAV", 100), now));

    // Without a duration or an end, the time until now counts; a start in the future cannot.
    auto underWay = recording(6, start, 0);
    underWay.endedAt.reset();
    const auto counted = UsageCatalogItem::make(underWay, now);
    ASSERT_TRUE(counted);
    EXPECT_DOUBLE_EQ(counted->duration, 600);
    underWay.startedAt = now + 60;
    EXPECT_FALSE(UsageCatalogItem::make(underWay, now));
}

TEST_F(UsageStatsTests, MinutesRoundHalfAwayFromZeroAndSaturate) {
    // 10 seconds still count as 1 minute, though plain rounding would give 0. 89 / 60 is 1.48 and
    // stays 1, while 90 / 60 is exactly 1.5 and becomes 2. 150 gives 2.5 and so 3, where rounding
    // halves to even would give 2.
    const std::vector<std::pair<double, std::int64_t>> cases = {{10, 1},  {29, 1},  {89, 1},   {90, 2},
                                                                {149, 2}, {150, 3}, {3600, 60}};
    for (const auto& [seconds, minutes] : cases) EXPECT_EQ(UsageCatalogItem::minutesOf(seconds), minutes) << seconds;
    // Valid JSON, far beyond any integer: held at the largest instead of overflowing.
    EXPECT_EQ(UsageCatalogItem::minutesOf(1e300), std::numeric_limits<std::int64_t>::max());
    const auto huge = UsageCatalogItem::make(recording(1, at(2025, 3, 10), 1e300), at(2025, 3, 10));
    ASSERT_TRUE(huge);
    auto context = this->context(at(2025, 3, 10, 12));
    // The second item adds 10 minutes to a total already at the limit, so the sum has to saturate
    // as well as the conversion. The huge item starts on 10 March, the last bucket of this week.
    const auto snapshot =
        UsageStatsSnapshot::make(UsageRange::week, at(2025, 3, 10), {*huge, item(2, at(2025, 3, 9), 600)}, context);
    EXPECT_EQ(snapshot.totalMinutes, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(snapshot.buckets.back().minutes, std::numeric_limits<std::int64_t>::max());
}

TEST_F(UsageStatsTests, PeriodsAreHalfOpenCalendarSpans) {
    const double anchor = at(2025, 3, 10, 0, 30);
    EXPECT_EQ(periodInterval(UsageRange::week, anchor, calendar), (UsagePeriod{at(2025, 3, 4), at(2025, 3, 11)}));
    EXPECT_EQ(UsageStatsCacheKey(UsageRange::week, anchor, calendar).periodToken, "week-2025-3-4");
    // The key follows the period and not the exact anchor, so 00:30 and 23:59 on the same day
    // share one cache entry.
    EXPECT_EQ(UsageStatsCacheKey(UsageRange::week, at(2025, 3, 10, 23, 59), calendar),
              UsageStatsCacheKey(UsageRange::week, anchor, calendar));
    EXPECT_EQ(periodInterval(UsageRange::month, anchor, calendar), (UsagePeriod{at(2025, 3, 1), at(2025, 4, 1)}));
    EXPECT_EQ(UsageStatsCacheKey(UsageRange::month, anchor, calendar).periodToken, "month-2025-3");
    EXPECT_EQ(periodInterval(UsageRange::year, anchor, calendar), (UsagePeriod{at(2025, 1, 1), at(2026, 1, 1)}));
    EXPECT_EQ(UsageStatsCacheKey(UsageRange::year, anchor, calendar).periodToken, "year-2025");
    const UsagePeriod all = periodInterval(UsageRange::all, anchor, calendar);
    EXPECT_TRUE(all.contains(-1e15) && all.contains(1e15));
    EXPECT_EQ(UsageStatsCacheKey(UsageRange::all, anchor, calendar).periodToken, "all");

    EXPECT_EQ(dayKey(at(2025, 3, 9, 21), calendar), "2025-3-9");
    EXPECT_EQ(clockTime(at(2025, 3, 9, 9, 5), calendar), "09:05");
    EXPECT_EQ(endOfDay(at(2025, 3, 9, 9, 5), calendar), at(2025, 3, 10));

    // Days across the change to summer time have their real length: that week is one hour short.
    UsageCalendar newYork("America/New_York");
    // New York's clocks went forward on 9 March 2025, inside the span from 4 to 11 March, so its
    // length is 7 * 24 - 1 = 167 hours. Adding seven fixed days of 86400 seconds would miss
    // midnight.
    const UsagePeriod week = periodInterval(UsageRange::week, *newYork.date(2025, 3, 10) + 3600, newYork);
    EXPECT_EQ(week.end - week.start, 167 * 3600.0);
}

TEST_F(UsageStatsTests, BucketsFollowTheRangeAndTheCalendar) {
    auto context = this->context(at(2025, 3, 10, 12));
    const auto week = UsageStatsSnapshot::empty(UsageRange::week, at(2025, 3, 10), context);
    ASSERT_EQ(week.buckets.size(), 7u);
    EXPECT_EQ(week.buckets.front().label, "3/4");
    EXPECT_EQ(week.buckets.back().label, "今天");
    EXPECT_EQ(UsageStatsSnapshot::empty(UsageRange::month, at(2024, 2, 10), context).buckets.size(), 29u);
    EXPECT_EQ(UsageStatsSnapshot::empty(UsageRange::month, at(2025, 2, 10), context).buckets.back().label, "28");
    const auto year = UsageStatsSnapshot::empty(UsageRange::year, at(2025, 3, 10), context);
    ASSERT_EQ(year.buckets.size(), 12u);
    EXPECT_EQ(year.buckets[2].label, "3月");
    EXPECT_TRUE(UsageStatsSnapshot::empty(UsageRange::all, at(2025, 3, 10), context).buckets.empty());

    // The items arrive out of order and skip 2025: buckets come out by ascending year, with no
    // empty one for the gap. 2026 gets 10 + 1 = 11 minutes from two recordings.
    const auto all = UsageStatsSnapshot::make(
        UsageRange::all, at(2025, 3, 10),
        {item(1, at(2026, 1, 2), 600), item(2, at(2024, 5, 1), 60), item(3, at(2026, 7, 1), 60)}, context);
    ASSERT_EQ(all.buckets.size(), 2u);
    EXPECT_EQ(all.buckets[0], (UsageBucket{"2024", 1, 1}));
    EXPECT_EQ(all.buckets[1], (UsageBucket{"2026", 11, 2}));
    EXPECT_EQ(all.averageMinutes, 12);  // all time averages nothing: the total
    EXPECT_EQ(all.peakBucket().label, "2026");
    EXPECT_EQ(UsageStatsSnapshot{}.peakBucket(), (UsageBucket{"-", 0, 0}));
}

TEST_F(UsageStatsTests, AveragesCountActiveDaysOrMonths) {
    // Halves round up: 100 / 3 gives 33, but 5 / 2 is 2.5 and becomes 3. The year's 3 is not 30
    // divided by the count of 1; it fits 30 over twelve months, 2.5 rounded up. All time ignores
    // the count.
    EXPECT_EQ(averageForRange(UsageRange::week, 100, 3), 33);
    EXPECT_EQ(averageForRange(UsageRange::month, 5, 2), 3);
    EXPECT_EQ(averageForRange(UsageRange::year, 30, 1), 3);
    EXPECT_EQ(averageForRange(UsageRange::all, 30, 4), 30);
    EXPECT_EQ(averageForRange(UsageRange::week, std::numeric_limits<std::int64_t>::max(), 1),
              std::numeric_limits<std::int64_t>::max());

    // 23:59 and 00:01 are two days; equal maxima make the earlier bucket the peak.
    auto context = this->context(at(2025, 3, 10, 12));
    // The first recording runs past midnight, yet its 10 minutes all belong to 8 March, where it
    // started. Splitting them would leave 1 minute there and 19 on 9 March, and the peak would
    // move.
    const auto snapshot =
        UsageStatsSnapshot::make(UsageRange::week, at(2025, 3, 10),
                                 {item(1, at(2025, 3, 8, 23, 59), 600), item(2, at(2025, 3, 9, 0, 1), 600)}, context);
    EXPECT_EQ(snapshot.totalMinutes, 20);
    EXPECT_EQ(snapshot.averageMinutes, 10);
    EXPECT_EQ(snapshot.peakBucket().label, "3/8");
}

TEST_F(UsageStatsTests, TheWeekOfTenthMarch) {
    // Today is 10 March; the week ends with it.
    const double now = at(2025, 3, 10, 12);
    // Item 5 starts exactly at the included start of the week. Items 6 and 7 fall just outside:
    // one minute before 4 March begins, and exactly at the excluded end on 11 March. The five that
    // count become 10, 2, 3, 1 and 2 minutes.
    std::vector<UsageCatalogItem> items = {
        item(1, at(2025, 3, 10, 9), 600, "  晨会  "),  // bilingual
        item(2, at(2025, 3, 10, 8), 90),
        item(3, at(2025, 3, 8, 20), 150, " \n"),
        item(4, at(2025, 3, 7, 20), 29),  // its sidecar holds blank lines only
        item(5, at(2025, 3, 4), 149),
        item(6, at(2025, 3, 3, 23, 59), 600),
        item(7, at(2025, 3, 11), 600),
    };
    bilingual(1, "Hello.\n你好。\n");
    bilingual(4, "\n  \n\u3000\n");
    auto context = this->context(now);
    const auto snapshot = UsageStatsSnapshot::make(UsageRange::week, at(2025, 3, 10, 0, 30), items, context);
    ASSERT_EQ(snapshot.records.size(), 5u);
    EXPECT_EQ(snapshot.records[0].title, "晨会");
    EXPECT_TRUE(snapshot.records[0].bilingual);
    EXPECT_EQ(snapshot.records[0].start, "09:00");
    EXPECT_EQ(snapshot.records[0].source, "系统声音");
    EXPECT_EQ(snapshot.records[2].title, "无备注");
    EXPECT_FALSE(snapshot.records[3].bilingual);
    EXPECT_EQ(snapshot.records[4].id, uuid(5));
    // 10 + 2 + 3 + 1 + 2 = 18 minutes. Recordings fall on four days (4, 7, 8 and 10 March), so the
    // average is 18 / 4 = 4.5, rounded to 5. Item 1 alone counts as translated.
    EXPECT_EQ(formatMetricMinutes(snapshot.totalMinutes, "zh-Hans"), "18分");
    EXPECT_EQ(formatMetricMinutes(snapshot.translatedMinutes, "zh-Hans"), "10分");
    EXPECT_EQ(formatMetricMinutes(snapshot.averageMinutes, "zh-Hans"), "5分");
    const auto peak = snapshot.peakBucket();
    EXPECT_EQ(peak.label + " · " + formatMinutes(peak.minutes, "zh-Hans"), "今天 · 12分");
    EXPECT_EQ(peak.count, 2);
}

TEST_F(UsageStatsTests, OnlyTextBeforeAnyOddBytesMakesATranscriptBilingual) {
    // In the last case the ideographic space takes three UTF-8 bytes, the first at offset 65535
    // and the others at 65536 and 65537. A reader working in 64 KiB blocks has to carry the
    // partial character over, or it would take it for invalid bytes and answer false.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {" \n\t\r\n", false},
        {"\u3000\u00a0x", true},
        {"  \xff text", false},  // not UTF-8 before the text
        {"text \xff", true},     // what follows the first character is never read
        {std::string(200000, ' ') + "a", true},
        {std::string(65535, ' ') + "\u3000" + "b", true},  // a character cut by the read's chunks
    };
    int n = 0;
    for (const auto& [text, expected] : cases) {
        const auto file = folder / ("case" + std::to_string(++n));
        TemporaryFolder::writeAll(file, text);
        EXPECT_EQ(UsageStatsRecord::hasVisibleText(file), expected) << n;
    }
    EXPECT_FALSE(UsageStatsRecord::hasVisibleText(folder / "missing"));
    const auto fifo = folder / "fifo";
    // Opening a named pipe for reading normally blocks until a writer appears, and none does here,
    // so a check that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(UsageStatsRecord::hasVisibleText(fifo));  // refused, never waited on
}

TEST_F(UsageStatsTests, TextsAndNumbers) {
    struct Case {
        std::int64_t minutes;
        const char* metricEnglish;
        const char* fullEnglish;
        const char* metricChinese;
    };
    // From 600 minutes on, the metric form drops the minutes: 599 keeps 9h 59m, but 601 and 659
    // both show 10h, cut and not rounded. The full form keeps them. Both omit zero minutes after
    // whole hours.
    const std::vector<Case> cases = {
        {0, "0m", "0m", "0分"},           {59, "59m", "59m", "59分"},           {60, "1h", "1h", "1时"},
        {61, "1h 1m", "1h 1m", "1时1分"}, {599, "9h 59m", "9h 59m", "9时59分"}, {600, "10h", "10h", "10时"},
        {601, "10h", "10h 1m", "10时"},   {659, "10h", "10h 59m", "10时"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMetricMinutes(c.minutes, "en_US"), c.metricEnglish) << c.minutes;
        EXPECT_EQ(formatMinutes(c.minutes, "EN-gb"), c.fullEnglish) << c.minutes;
        EXPECT_EQ(formatMetricMinutes(c.minutes, "zh-Hans"), c.metricChinese) << c.minutes;
    }
    EXPECT_EQ(formatMinutes(601, "zh-Hans"), "10时1分");
    EXPECT_EQ(formatRecordingCount(1, "en"), "1 recordings");
    EXPECT_EQ(formatRecordingCount(3, "zh-Hans"), "3次");
    EXPECT_EQ(formatRecordCount(1, "en-US"), "1 records");
    EXPECT_EQ(formatRecordCount(0, "zh-Hans"), "0 条");
    EXPECT_FALSE(usesEnglishUsageFormatting("zh-Hans"));
    EXPECT_FALSE(usesEnglishUsageFormatting("e"));

    auto context = this->context(at(2025, 3, 10, 12));
    EXPECT_EQ(rangeStepperLabel(UsageRange::week, at(2025, 3, 10, 1), context), "本周");
    // A week other than the current one is labelled by its first day: ending on 3 March, it starts
    // on 25 February, as February 2025 has 28 days.
    EXPECT_EQ(rangeStepperLabel(UsageRange::week, at(2025, 3, 3, 1), context), "2/25");
    // The subtitle names the last day inside the period, 10 March, and not the exclusive end on 11
    // March.
    EXPECT_EQ(rangeSubtitle(UsageRange::week, at(2025, 3, 10, 1), context), "3月4日 - 3月10日");
    EXPECT_EQ(rangeTitle(UsageRange::week, at(2024, 1, 1), context), "最近 7 天");
    EXPECT_EQ(rangeTitle(UsageRange::month, at(2025, 3, 10), context), "2025年3月");
    EXPECT_EQ(rangeTitle(UsageRange::year, at(2025, 3, 10), context), "2025年");
    EXPECT_EQ(rangeStepperLabel(UsageRange::all, at(2025, 3, 10), context), "全部");
    EXPECT_EQ(averageLabel(UsageRange::year), "月均");
    context.locale = "en-US";
    EXPECT_EQ(rangeTitle(UsageRange::month, at(2025, 3, 10), context), "March 2025");
    EXPECT_EQ(rangeSubtitle(UsageRange::week, at(2025, 3, 10, 1), context), "Mar 4 - Mar 10");
}

}  // namespace
}  // namespace lumenvale
