/*
 * Computes the usage figures for one range and anchor: rows, buckets, totals and an average. make
 * selects the items of the period, turns them into records, sorts them newest first and passes
 * them with their calendar parts to the bucket builder of the range; empty takes the same bucket
 * path without records. Records and starts are parallel vectors, matched by index, so both must be
 * filled in the same order. Sums saturate instead of overflowing.
 */
#include "App/Settings/Usage/UsageStatsSnapshot.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "App/Settings/Usage/UsageDates.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

// Rounds halves up for a non-negative total and a positive divisor: 10 / 4 leaves 2, and 2 >= 4 -
// 2 gives 3, while 9 / 4 leaves 1 and stays 2. Comparing with divisor - remainder avoids doubling
// the remainder, which could overflow.
std::int64_t roundedQuotient(std::int64_t total, std::int64_t divisor) {
    const std::int64_t quotient = total / divisor;
    const std::int64_t remainder = total % divisor;
    return remainder >= divisor - remainder ? quotient + 1 : quotient;
}

void addTo(UsageBucket& bucket, const UsageStatsRecord& record) {
    bucket.minutes = saturatingAdd(bucket.minutes, record.minutes);
    ++bucket.count;
}

// `starts` holds each record's start in the context's calendar, so a record costs one calendar look-up in all.
using UsageStarts = std::vector<UsageCalendar::Components>;

// Makes one bucket for each of the seven days ending with the anchor's day and matches records by
// day key. With an anchor on 9 March 2025 the buckets run from 3 to 9 March, and a record of 5
// March goes to index 2. Records of other days find no key and are left out.
std::vector<UsageBucket> weekBuckets(double anchor, const std::vector<UsageStatsRecord>& records,
                                     const UsageStarts& starts, UsageContext& context) {
    UsageCalendar& calendar = context.calendar;
    const double start = periodInterval(UsageRange::week, anchor, calendar).start;
    // Today is taken from the context's time, not the anchor, so an older week has no bucket with
    // the today label.
    const std::string today = dayKey(context.now, calendar);
    std::vector<UsageBucket> buckets;
    std::map<std::string, std::size_t> byDay;
    for (int i = 0; i < 7; ++i) {
        const double day = calendar.adding(start, UsageCalendar::Unit::day, i).value_or(start);
        const std::string key = dayKey(day, calendar);
        byDay.emplace(key, buckets.size());
        buckets.push_back({key == today ? localized("今天") : localizedDate(day, "Md", calendar, context.locale)});
    }
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (const auto bucket = byDay.find(dayKey(starts[index])); bucket != byDay.end()) {
            addTo(buckets[bucket->second], records[index]);
        }
    }
    return buckets;
}

// Matches records by their time against day spans, so unlike the week and year builders it needs
// no starts.
std::vector<UsageBucket> monthBuckets(double anchor, const std::vector<UsageStatsRecord>& records,
                                      UsageContext& context) {
    UsageCalendar& calendar = context.calendar;
    std::optional<double> first;
    if (const auto parts = calendar.components(anchor)) first = calendar.date(parts->year, parts->month, 1);
    // Without a first of the month, counting begins at the anchor's day, or at the anchor itself
    // if that fails too.
    const double monthStart = first ? *first : calendar.startOfDay(anchor).value_or(anchor);
    const int days = calendar.daysInMonth(monthStart).value_or(30);
    std::vector<UsageBucket> buckets;
    std::vector<UsagePeriod> spans;
    for (int day = 1; day <= days; ++day) {
        buckets.push_back({std::to_string(day)});
        // Both bounds are counted from monthStart, so the end of one day and the start of the next
        // come from the same computation and leave no gap.
        spans.push_back({calendar.adding(monthStart, UsageCalendar::Unit::day, day - 1).value_or(monthStart),
                         calendar.adding(monthStart, UsageCalendar::Unit::day, day).value_or(monthStart)});
    }
    for (const auto& record : records) {
        // Spans are ordered and disjoint: the first whose end lies after the start is the only candidate.
        const auto span = std::upper_bound(spans.begin(), spans.end(), record.startedAt,
                                           [](double time, const UsagePeriod& period) { return time < period.end; });
        // The search alone would give a time before the month to day 1, so contains has to confirm
        // the hit. Noon on the 3rd passes the spans ending at the 2nd and 3rd and lands at index
        // 2; midnight opening the 3rd lands there too, because ends are exclusive.
        if (span != spans.end() && span->contains(record.startedAt)) {
            addTo(buckets[static_cast<std::size_t>(span - spans.begin())], record);
        }
    }
    return buckets;
}

// Makes twelve buckets whether or not a month has records, and files each record under its
// calendar month, March at index 2.
std::vector<UsageBucket> yearBuckets(double anchor, const std::vector<UsageStatsRecord>& records,
                                     const UsageStarts& starts, UsageContext& context) {
    UsageCalendar& calendar = context.calendar;
    const auto anchorParts = calendar.components(anchor);
    const int year = anchorParts ? anchorParts->year : 0;
    std::vector<UsageBucket> buckets;
    for (int month = 1; month <= 12; ++month) {
        const double first = calendar.date(year, month, 1).value_or(anchor);
        buckets.push_back({localizedDate(first, "MMM", calendar, context.locale)});
    }
    for (std::size_t index = 0; index < records.size(); ++index) {
        const auto& parts = starts[index];
        // Without anchor parts `year` is only a placeholder 0, so no record may match it. The
        // month test keeps the index within the twelve buckets.
        if (anchorParts && parts.year == year && parts.month >= 1 && parts.month <= 12)
            addTo(buckets[static_cast<std::size_t>(parts.month - 1)], records[index]);
    }
    return buckets;
}

// Only years with records get a bucket, in ascending order because the map sorts by year: records
// from 2023 and 2025 give two buckets and no 2024. No records give no buckets.
std::vector<UsageBucket> allTimeBuckets(const std::vector<UsageStatsRecord>& records, const UsageStarts& starts) {
    std::map<int, UsageBucket> byYear;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const int year = starts[index].year;
        auto& bucket = byYear.try_emplace(year, UsageBucket{std::to_string(year)}).first->second;
        addTo(bucket, records[index]);
    }
    std::vector<UsageBucket> buckets;
    for (auto& [year, bucket] : byYear) buckets.push_back(std::move(bucket));
    return buckets;
}

// `starts` must be as long as `records` and in the same order, since the week, year and all-time
// builders index both together.
std::vector<UsageBucket> bucketsWithStarts(UsageRange range, double anchor, const std::vector<UsageStatsRecord>& records,
                                           const UsageStarts& starts, UsageContext& context) {
    switch (range) {
        case UsageRange::week:
            return weekBuckets(anchor, records, starts, context);
        case UsageRange::month:
            return monthBuckets(anchor, records, context);
        case UsageRange::year:
            return yearBuckets(anchor, records, starts, context);
        case UsageRange::all:
            return allTimeBuckets(records, starts);
    }
    return {};
}

}  // namespace

// Signed overflow would be undefined behaviour, so the sum is checked: the largest value plus 1
// stays the largest value.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::int64_t>::max();
    return sum;
}

// Week and month divide by the days that have recordings, so 600 minutes on 3 days give 200. The
// year divides by 12 even if some months are empty: 90 minutes give 7.5, rounded to 8. All time
// reports the total itself.
std::int64_t averageForRange(UsageRange range, std::int64_t totalMinutes, std::int64_t activeDays) {
    switch (range) {
        case UsageRange::week:
        case UsageRange::month:
            // At least 1, so a period without active days does not divide by zero.
            return roundedQuotient(totalMinutes, std::max<std::int64_t>(activeDays, 1));
        case UsageRange::year:
            return roundedQuotient(totalMinutes, 12);
        case UsageRange::all:
            return totalMinutes;
    }
    return totalMinutes;
}

// Keeps the order of the items. A recording that starts exactly at the period's end belongs to the
// next period.
std::vector<UsageCatalogItem> UsageStatsSnapshot::itemsForRange(UsageRange range, double anchor,
                                                                const std::vector<UsageCatalogItem>& items,
                                                                UsageCalendar& calendar) {
    if (range == UsageRange::all) return items;
    const UsagePeriod period = periodInterval(range, anchor, calendar);
    std::vector<UsageCatalogItem> selected;
    std::copy_if(items.begin(), items.end(), std::back_inserter(selected),
                 [&](const UsageCatalogItem& item) { return period.contains(item.startedAt); });
    return selected;
}

// Looks up the calendar parts itself, for callers that hold only records; make already has them
// and goes straight to bucketsWithStarts.
std::vector<UsageBucket> UsageStatsSnapshot::buildBuckets(UsageRange range, double anchor,
                                                          const std::vector<UsageStatsRecord>& records,
                                                          UsageContext& context) {
    UsageStarts starts;
    starts.reserve(records.size());
    for (const auto& record : records) {
        starts.push_back(context.calendar.components(record.startedAt).value_or(UsageCalendar::Components{}));
    }
    return bucketsWithStarts(range, anchor, records, starts, context);
}

// Building a record reads the start of its transcript file, so this belongs on a worker rather
// than the main executor.
UsageStatsSnapshot UsageStatsSnapshot::make(UsageRange range, double anchor, const std::vector<UsageCatalogItem>& items,
                                            UsageContext& context) {
    UsageStatsSnapshot snapshot;
    snapshot.range = range;
    snapshot.anchor = anchor;
    // Each record travels with its calendar parts, so the sort below cannot separate them.
    std::vector<std::pair<UsageStatsRecord, UsageCalendar::Components>> made;
    for (const auto& item : itemsForRange(range, anchor, items, context.calendar)) {
        const auto start = context.calendar.components(item.startedAt).value_or(UsageCalendar::Components{});
        made.emplace_back(UsageStatsRecord::make(item, context, start), start);
    }
    std::stable_sort(made.begin(), made.end(),
                     [](const auto& a, const auto& b) { return a.first.startedAt > b.first.startedAt; });
    UsageStarts starts;
    // A set of dates, so two recordings on one day count as one active day in the average.
    std::set<std::tuple<int, int, int>> activeDays;
    for (auto& [record, start] : made) {
        snapshot.totalMinutes = saturatingAdd(snapshot.totalMinutes, record.minutes);
        if (record.bilingual) snapshot.translatedMinutes = saturatingAdd(snapshot.translatedMinutes, record.minutes);
        activeDays.emplace(start.year, start.month, start.day);
        // The record is moved only after its minutes and bilingual flag have been read.
        snapshot.records.push_back(std::move(record));
        starts.push_back(start);
    }
    snapshot.buckets = bucketsWithStarts(range, anchor, snapshot.records, starts, context);
    snapshot.averageMinutes = averageForRange(range, snapshot.totalMinutes,
                                              std::max<std::int64_t>(static_cast<std::int64_t>(activeDays.size()), 1));
    return snapshot;
}

// Opens no files, which lets UsagePane call it on the main executor while the real figures are
// computed. Week, month and year still get their labelled buckets; all time gets none.
UsageStatsSnapshot UsageStatsSnapshot::empty(UsageRange range, double anchor, UsageContext& context) {
    UsageStatsSnapshot snapshot;
    snapshot.range = range;
    snapshot.anchor = anchor;
    snapshot.buckets = buildBuckets(range, anchor, {}, context);
    return snapshot;
}

// Ranks by minutes, not by count. Among equals max_element returns the first, so the earliest
// bucket wins, and a period with no minutes gives its first bucket.
UsageBucket UsageStatsSnapshot::peakBucket() const {
    if (buckets.empty()) return {"-", 0, 0};
    return *std::max_element(buckets.begin(), buckets.end(),
                             [](const UsageBucket& a, const UsageBucket& b) { return a.minutes < b.minutes; });
}

}  // namespace lumenvale
