/*
 * Reduces a range and an anchor to a text token, so that snapshots can be looked up by period.
 */
#include "App/Settings/Usage/UsageStatsCacheKey.hpp"

#include "App/Settings/Usage/UsageDates.hpp"

namespace lumenvale {

UsageStatsCacheKey::UsageStatsCacheKey(UsageRange range, double anchor, UsageCalendar& calendar) : range(range) {
    const auto parts = calendar.components(anchor).value_or(UsageCalendar::Components{});
    switch (range) {
        case UsageRange::week:
            // The week rolls with the anchor's day: any time on 9 March 2025 gives
            // "week-2025-3-3", while 10 March gives another key.
            periodToken = "week-" + dayKey(periodInterval(range, anchor, calendar).start, calendar);
            break;
        case UsageRange::month:
            periodToken = "month-" + std::to_string(parts.year) + "-" + std::to_string(parts.month);
            break;
        case UsageRange::year:
            periodToken = "year-" + std::to_string(parts.year);
            break;
        case UsageRange::all:
            periodToken = "all";
            break;
    }
}

}  // namespace lumenvale
