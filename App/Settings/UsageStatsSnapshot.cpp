/*
 * Computes the usage statistics of a period: it selects the catalogue items, turns each into a
 * record, sorts the records and derives totals, buckets and an average from them. Week, month and
 * year lay out their buckets in full before counting, so idle days and months remain as zeros,
 * while all time has only the years that occur. Day boundaries, month lengths and labels come from
 * the calendar and locale of the context passed through each step.
 */
#include "App/Settings/UsageStatsSnapshot.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "App/Settings/UsageDates.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

// Rounds to the nearest whole number, halves upwards, by comparing the remainder with what is
// missing to the next multiple; this avoids doubling the remainder, which could overflow. 100 / 12
// leaves 4 against 8 and stays 8, while 90 / 12 leaves 6 against 6 and goes from 7 to 8. The
// divisor must be above zero, which both calls in averageForRange() ensure.
std::int64_t roundedQuotient(std::int64_t total, std::int64_t divisor) {
    const std::int64_t quotient = total / divisor;
    const std::int64_t remainder = total % divisor;
    return remainder >= divisor - remainder ? quotient + 1 : quotient;
}

void addTo(UsageBucket& bucket, const UsageStatsRecord& record) {
    bucket.minutes = saturatingAdd(bucket.minutes, record.minutes);
    ++bucket.count;
}

std::vector<UsageBucket> weekBuckets(double anchor, const std::vector<UsageStatsRecord>& records,
                                     UsageContext& context) {
    UsageCalendar& calendar = context.calendar;
    const double start = periodInterval(UsageRange::week, anchor, calendar).start;
    const std::string today = dayKey(context.now, calendar);
    std::vector<UsageBucket> buckets;
    // Maps a day key to its bucket's index. Records are placed by calendar day and not by dividing
    // elapsed seconds, which would go wrong on days that are not 24 hours long.
    std::map<std::string, std::size_t> byDay;
    for (int i = 0; i < 7; ++i) {
        // If the calendar cannot take the step, the period's start stands in; emplace then keeps
        // the index already stored for that key.
        const double day = calendar.adding(start, UsageCalendar::Unit::day, i).value_or(start);
        const std::string key = dayKey(day, calendar);
        byDay.emplace(key, buckets.size());
        buckets.push_back({key == today ? localized("今天") : localizedDate(day, "Md", calendar, context.locale)});
    }
    for (const auto& record : records) {
        // A record whose day is none of the seven is left out of the buckets.
        if (const auto bucket = byDay.find(dayKey(record.startedAt, calendar)); bucket != byDay.end()) {
            addTo(buckets[bucket->second], record);
        }
    }
    return buckets;
}

std::vector<UsageBucket> monthBuckets(double anchor, const std::vector<UsageStatsRecord>& records,
                                      UsageContext& context) {
    UsageCalendar& calendar = context.calendar;
    std::optional<double> first;
    if (const auto parts = calendar.components(anchor)) first = calendar.date(parts->year, parts->month, 1);
    // Without a first of the month from the calendar, the start of the anchor's day is used, and
    // failing that the anchor itself.
    const double monthStart = first ? *first : calendar.startOfDay(anchor).value_or(anchor);
    const int days = calendar.daysInMonth(monthStart).value_or(30);
    std::vector<UsageBucket> buckets;
    std::vector<UsagePeriod> spans;
    for (int day = 1; day <= days; ++day) {
        buckets.push_back({std::to_string(day)});
        // A span has the same index as its bucket, so the position found below serves for both:
        // index 0 is labelled "1" and runs from the month's start to the start of day 2. Both ends
        // are counted from the month's start, so one day's end is the next day's start.
        spans.push_back({calendar.adding(monthStart, UsageCalendar::Unit::day, day - 1).value_or(monthStart),
                         calendar.adding(monthStart, UsageCalendar::Unit::day, day).value_or(monthStart)});
    }
    for (const auto& record : records) {
        // Spans are ordered and disjoint: the first whose end lies after the start is the only candidate.
        const auto span = std::upper_bound(spans.begin(), spans.end(), record.startedAt,
                                           [](double time, const UsagePeriod& period) { return time < period.end; });
        // For a time before the month the search returns the first span, because that one ends
        // later; the contains test is what keeps such a record out. A time after the month finds
        // no span at all.
        if (span != spans.end() && span->contains(record.startedAt)) {
            addTo(buckets[static_cast<std::size_t>(span - spans.begin())], record);
        }
    }
    return buckets;
}

std::vector<UsageBucket> yearBuckets(double anchor, const std::vector<UsageStatsRecord>& records,
                                     UsageContext& context) {
    UsageCalendar& calendar = context.calendar;
    const auto anchorParts = calendar.components(anchor);
    // If the anchor cannot be split, the twelve buckets are still made, but the test on
    // anchorParts below keeps every record out of them.
    const int year = anchorParts ? anchorParts->year : 0;
    std::vector<UsageBucket> buckets;
    for (int month = 1; month <= 12; ++month) {
        const double first = calendar.date(year, month, 1).value_or(anchor);
        buckets.push_back({localizedDate(first, "MMM", calendar, context.locale)});
    }
    for (const auto& record : records) {
        const auto parts = calendar.components(record.startedAt);
        // Months count from 1, so January goes to index 0 and December to index 11.
        if (parts && anchorParts && parts->year == year)
            addTo(buckets[static_cast<std::size_t>(parts->month - 1)], record);
    }
    return buckets;
}

std::vector<UsageBucket> allTimeBuckets(const std::vector<UsageStatsRecord>& records, UsageContext& context) {
    // Keyed by the year as a number, the map yields the buckets in chronological order without a
    // sort.
    std::map<int, UsageBucket> byYear;
    for (const auto& record : records) {
        const int year = context.calendar.components(record.startedAt).value_or(UsageCalendar::Components{}).year;
        // The labelled bucket is inserted on the year's first record only; later records get the
        // existing one with its sums intact.
        auto& bucket = byYear.try_emplace(year, UsageBucket{std::to_string(year)}).first->second;
        addTo(bucket, record);
    }
    std::vector<UsageBucket> buckets;
    for (auto& [year, bucket] : byYear) buckets.push_back(std::move(bucket));
    return buckets;
}

}  // namespace

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // The builtin reports overflow instead of leaving it undefined as plain signed addition would,
    // so the sum is used only when it fits: the maximum plus 1 stays the maximum.
    if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::int64_t>::max();
    return sum;
}

std::int64_t averageForRange(UsageRange range, std::int64_t totalMinutes, std::int64_t activeDays) {
    switch (range) {
        case UsageRange::week:
        case UsageRange::month:
            // At least one day is assumed, so a period without records divides 0 by 1. For 100
            // minutes on 3 active days the result is 33.
            return roundedQuotient(totalMinutes, std::max<std::int64_t>(activeDays, 1));
        case UsageRange::year:
            // The divisor is twelve even if some months are idle or still to come: 600 minutes
            // give 50.
            return roundedQuotient(totalMinutes, 12);
        case UsageRange::all:
            return totalMinutes;
    }
    return totalMinutes;
}

std::vector<UsageCatalogItem> UsageStatsSnapshot::itemsForRange(UsageRange range, double anchor,
                                                                const std::vector<UsageCatalogItem>& items,
                                                                UsageCalendar& calendar) {
    // All time has no bounds to test, so the whole list is copied and the calendar is not asked.
    if (range == UsageRange::all) return items;
    const UsagePeriod period = periodInterval(range, anchor, calendar);
    std::vector<UsageCatalogItem> selected;
    std::copy_if(items.begin(), items.end(), std::back_inserter(selected),
                 [&](const UsageCatalogItem& item) { return period.contains(item.startedAt); });
    return selected;
}

std::vector<UsageBucket> UsageStatsSnapshot::buildBuckets(UsageRange range, double anchor,
                                                          const std::vector<UsageStatsRecord>& records,
                                                          UsageContext& context) {
    switch (range) {
        case UsageRange::week:
            return weekBuckets(anchor, records, context);
        case UsageRange::month:
            return monthBuckets(anchor, records, context);
        case UsageRange::year:
            return yearBuckets(anchor, records, context);
        case UsageRange::all:
            return allTimeBuckets(records, context);
    }
    return {};
}

UsageStatsSnapshot UsageStatsSnapshot::make(UsageRange range, double anchor, const std::vector<UsageCatalogItem>& items,
                                            UsageContext& context) {
    UsageStatsSnapshot snapshot;
    snapshot.range = range;
    snapshot.anchor = anchor;
    // Selecting first limits the work of making records, which includes reading transcripts, to
    // the items that count.
    for (const auto& item : itemsForRange(range, anchor, items, context.calendar)) {
        snapshot.records.push_back(UsageStatsRecord::make(item, context));
    }
    // The stable sort leaves records with equal start times in catalogue order, so the same input
    // gives the same list.
    std::stable_sort(snapshot.records.begin(), snapshot.records.end(),
                     [](const UsageStatsRecord& a, const UsageStatsRecord& b) { return a.startedAt > b.startedAt; });
    // A set holds each day key once: three records on Monday and one on Friday make two active
    // days.
    std::set<std::string> activeDays;
    for (const auto& record : snapshot.records) {
        snapshot.totalMinutes = saturatingAdd(snapshot.totalMinutes, record.minutes);
        if (record.bilingual) snapshot.translatedMinutes = saturatingAdd(snapshot.translatedMinutes, record.minutes);
        activeDays.insert(dayKey(record.startedAt, context.calendar));
    }
    snapshot.buckets = buildBuckets(range, anchor, snapshot.records, context);
    snapshot.averageMinutes = averageForRange(range, snapshot.totalMinutes,
                                              std::max<std::int64_t>(static_cast<std::int64_t>(activeDays.size()), 1));
    return snapshot;
}

UsageStatsSnapshot UsageStatsSnapshot::empty(UsageRange range, double anchor, UsageContext& context) {
    UsageStatsSnapshot snapshot;
    snapshot.range = range;
    snapshot.anchor = anchor;
    // With no records, a week, month or year still gets its labelled buckets at zero, while all
    // time gets an empty list.
    snapshot.buckets = buildBuckets(range, anchor, {}, context);
    return snapshot;
}

UsageBucket UsageStatsSnapshot::peakBucket() const {
    if (buckets.empty()) return {"-", 0, 0};
    // max_element keeps the first of equals, and only minutes are compared: 10, 30, 30 gives the
    // second bucket, and all zeros give the first.
    return *std::max_element(buckets.begin(), buckets.end(),
                             [](const UsageBucket& a, const UsageBucket& b) { return a.minutes < b.minutes; });
}

}  // namespace lumenvale
