#pragma once
#include <compare>
#include <string>

#include "App/Settings/Usage/UsageCalendar.hpp"
#include "App/Settings/Usage/UsageRange.hpp"

namespace lumenvale {

// The period a snapshot was computed for: two anchors in one period of one range give equal keys.
struct UsageStatsCacheKey {
    UsageRange range = UsageRange::week;
    std::string periodToken;  // "week-2025-3-4", "month-2025-3", "year-2025", "all"

    UsageStatsCacheKey() = default;
    UsageStatsCacheKey(UsageRange range, double anchor, UsageCalendar& calendar);

    friend bool operator==(const UsageStatsCacheKey&, const UsageStatsCacheKey&) = default;
    friend auto operator<=>(const UsageStatsCacheKey&, const UsageStatsCacheKey&) = default;
};

}  // namespace lumenvale
