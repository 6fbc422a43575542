/*
 * Turns times into the periods, day keys and labels of the usage view, using the calendar passed
 * in. The calendar's optional results end here: where it cannot compute something, these functions
 * substitute a plain fallback value, so callers need no failure branch.
 */
#include "App/Settings/Usage/UsageDates.hpp"

#include <cstdio>
#include <limits>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

// If the calendar fails throughout, both bounds fall back to the anchor and the period has no
// length.
UsagePeriod periodInterval(UsageRange range, double anchor, UsageCalendar& calendar) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (range == UsageRange::all) return {-infinity, infinity};
    const double day = calendar.startOfDay(anchor).value_or(anchor);
    if (range == UsageRange::week) {
        // Seven days that end with the anchor's day: for 10 March, from the start of 4 March to
        // the start of 11 March.
        return {calendar.adding(day, UsageCalendar::Unit::day, -6).value_or(anchor),
                calendar.adding(day, UsageCalendar::Unit::day, 1).value_or(anchor)};
    }
    const auto parts = calendar.components(anchor);
    std::optional<double> start;
    // The first of the anchor's month, or 1 January of its year; for 15 May 2024 that is 1 May or
    // 1 January 2024.
    if (parts) start = calendar.date(parts->year, range == UsageRange::month ? parts->month : 1, 1);
    const double first = start.value_or(day);
    const auto unit = range == UsageRange::month ? UsageCalendar::Unit::month : UsageCalendar::Unit::year;
    return {first, calendar.adding(first, unit, 1).value_or(first)};
}

double endOfDay(double time, UsageCalendar& calendar) {
    const auto day = calendar.startOfDay(time);
    if (!day) return time;
    // Adds a calendar day rather than 86,400 seconds, so the result is the start of the next day
    // even when a clock change makes this one 23 or 25 hours long.
    return calendar.adding(*day, UsageCalendar::Unit::day, 1).value_or(time);
}

// Numbers are not padded, as in "2024-3-5". Keys suit equality tests but do not sort by date as
// text: "2024-10-1" comes before "2024-9-1".
std::string dayKey(const UsageCalendar::Components& parts) {
    return std::to_string(parts.year) + "-" + std::to_string(parts.month) + "-" + std::to_string(parts.day);
}

std::string dayKey(double time, UsageCalendar& calendar) {
    // A time the calendar cannot compute gives "0-0-0", a key no real date has.
    return dayKey(calendar.components(time).value_or(UsageCalendar::Components{}));
}

std::string clockTime(const UsageCalendar::Components& parts) {
    char text[16];
    // Padded to two digits, so 9:05 becomes "09:05"; snprintf keeps within the buffer and
    // terminates the text.
    std::snprintf(text, sizeof text, "%02d:%02d", parts.hour, parts.minute);
    return text;
}

std::string clockTime(double time, UsageCalendar& calendar) {
    return clockTime(calendar.components(time).value_or(UsageCalendar::Components{}));
}

std::string localizedDate(double time, std::string_view fieldTemplate, const UsageCalendar& calendar,
                          std::string_view locale) {
    return calendar.format(time, fieldTemplate, locale);
}

// The fallback is the same locale that UsageContext starts with.
std::string usageDisplayLocale() {
    std::string language = Localizer::shared().tableLanguage();
    return language.empty() ? std::string("zh-Hans") : language;
}

}  // namespace lumenvale
