#pragma once
#include <string>
#include <string_view>

#include "App/Settings/Usage/UsageCalendar.hpp"
#include "App/Settings/Usage/UsageRange.hpp"

namespace lumenvale {

// A half-open span of time: `start` belongs to it, `end` does not. All time runs from −∞ to +∞.
struct UsagePeriod {
    double start = 0;
    double end = 0;

    bool contains(double time) const { return start <= time && time < end; }
    friend bool operator==(const UsagePeriod&, const UsagePeriod&) = default;
};

// The period of `range` that holds `anchor`: the seven calendar days ending with the anchor's day, its calendar
// month, its calendar year, or all time. Where the calendar cannot compute a bound, the fallbacks keep the period
// usable (the anchor or the day's start stands in; an end that cannot be computed equals the start).
UsagePeriod periodInterval(UsageRange range, double anchor, UsageCalendar& calendar);

// The first instant of the day after the time's day; the time itself when the calendar cannot tell.
double endOfDay(double time, UsageCalendar& calendar);

// "2025-3-9": the calendar day, no leading zeros; a part the calendar cannot give is 0.
std::string dayKey(double time, UsageCalendar& calendar);

// "09:05": hour and minute of the time in the calendar.
std::string clockTime(double time, UsageCalendar& calendar);

// The same from components the calendar has given already.
std::string dayKey(const UsageCalendar::Components& parts);
std::string clockTime(const UsageCalendar::Components& parts);

// The time in the usage display locale's own form for a template of fields ("Md", "MMMd", "MMM", "yMMMM", "y").
std::string localizedDate(double time, std::string_view fieldTemplate, const UsageCalendar& calendar,
                          std::string_view locale);

// The locale usage texts are formatted in: the language the application's texts are shown in when it has a table
// for it, else "zh-Hans" (the texts' own language).
std::string usageDisplayLocale();

}  // namespace lumenvale
