#pragma once
#include <cstdint>
#include <vector>

#include "App/Settings/Usage/UsageBucket.hpp"
#include "App/Settings/Usage/UsageCatalogItem.hpp"
#include "App/Settings/Usage/UsageContext.hpp"
#include "App/Settings/Usage/UsageRange.hpp"
#include "App/Settings/Usage/UsageStatsRecord.hpp"

namespace lumenvale {

// The usage statistics of one range and period. Minutes and their sums are 64-bit and saturate rather than wrap.
struct UsageStatsSnapshot {
    UsageRange range = UsageRange::week;
    double anchor = 0;
    std::vector<UsageStatsRecord> records;  // newest first
    std::vector<UsageBucket> buckets;       // chronological
    std::int64_t totalMinutes = 0;
    std::int64_t translatedMinutes = 0;
    std::int64_t averageMinutes = 0;

    friend bool operator==(const UsageStatsSnapshot&, const UsageStatsSnapshot&) = default;

    // Reads one bilingual transcript per selected recording: never on the GUI thread.
    static UsageStatsSnapshot make(UsageRange range, double anchor, const std::vector<UsageCatalogItem>& items,
                                   UsageContext& context);
    // No records, the empty buckets of the period, zero totals: shown until a computed snapshot exists.
    static UsageStatsSnapshot empty(UsageRange range, double anchor, UsageContext& context);

    // The items inside the period (all of them for all time), in their order.
    static std::vector<UsageCatalogItem> itemsForRange(UsageRange range, double anchor,
                                                       const std::vector<UsageCatalogItem>& items,
                                                       UsageCalendar& calendar);
    static std::vector<UsageBucket> buildBuckets(UsageRange range, double anchor,
                                                 const std::vector<UsageStatsRecord>& records, UsageContext& context);

    // The bucket with the most minutes, the earliest among equals; "-" with zeros when there are none.
    UsageBucket peakBucket() const;
};

// Minutes per active day for a week or a month, per calendar month for a year, the total for all time; rounded
// half away from zero.
std::int64_t averageForRange(UsageRange range, std::int64_t totalMinutes, std::int64_t activeDays);

// a + b, held at the largest 64-bit integer.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);

}  // namespace lumenvale
