#pragma once
#include <unicode/uversion.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace lumenvale {

// The Gregorian calendar every day, month and year of the usage view is computed in: the computer's time zone
// (or a named one, for tests), default settings. Times are seconds since 1970. A calendar is a working object:
// its methods move its internal position, so a thread works on its own copy (copies are cheap next to a snapshot).
class UsageCalendar {
public:
    struct Components {
        int year = 0;
        int month = 0;  // 1 … 12
        int day = 0;
        int hour = 0;
        int minute = 0;
    };
    enum class Unit { day, month, year };

    // An empty zone is the computer's zone.
    explicit UsageCalendar(std::string timeZoneID = {});
    UsageCalendar(const UsageCalendar& other);
    UsageCalendar& operator=(const UsageCalendar& other);
    ~UsageCalendar();

    const std::string& timeZoneID() const { return timeZoneID_; }

    // Nothing when the calendar cannot compute it (a time out of its range, a NaN).
    std::optional<Components> components(double time);
    std::optional<double> startOfDay(double time);
    // Calendar arithmetic: days across a daylight-saving change have their real length, and a month after
    // 31 January is the last day of February.
    std::optional<double> adding(double time, Unit unit, int count);
    // The first instant of that day.
    std::optional<double> date(int year, int month, int day);
    std::optional<int> daysInMonth(double time);

    // The time in the locale's own form for a template of fields ("Md", "MMMd", "MMM", "yMMMM", "y").
    std::string format(double time, std::string_view fieldTemplate, std::string_view locale) const;

private:
    std::string timeZoneID_;
    std::unique_ptr<icu::Calendar> calendar_;
};

}  // namespace lumenvale
