/*
 * Computes calendar dates for the usage statistics on top of an ICU Gregorian calendar. The
 * computing methods first move the shared calendar_ to a time or date and then read from it, so no
 * call relies on the position an earlier one left, but two threads must not use one object at
 * once. ICU counts milliseconds and numbers months from 0; the conversions to seconds and to
 * months from 1 happen here, at the boundary. A calendar that could not be created stays null, and
 * the computing methods then return nothing.
 */
#include "App/Settings/Usage/UsageCalendar.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>

#include "App/Recordings/HistoryDateFormatter.hpp"

namespace lumenvale {

namespace {

// An empty id means the host's zone. The raw zone pointer is not leaked: the GregorianCalendar
// constructor takes ownership of it.
std::unique_ptr<icu::Calendar> makeCalendar(const std::string& timeZoneID) {
    icu::TimeZone* zone = timeZoneID.empty()
                              ? icu::TimeZone::detectHostTimeZone()
                              : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                                    icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size()))));
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

}  // namespace

UsageCalendar::UsageCalendar(std::string timeZoneID)
    : timeZoneID_(std::move(timeZoneID)), calendar_(makeCalendar(timeZoneID_)) {}

// Cloned rather than shared, so that moving the copy's position leaves the original where it is. A
// null calendar stays null.
UsageCalendar::UsageCalendar(const UsageCalendar& other)
    : timeZoneID_(other.timeZoneID_), calendar_(other.calendar_ ? other.calendar_->clone() : nullptr) {}

UsageCalendar& UsageCalendar::operator=(const UsageCalendar& other) {
    if (this != &other) {
        timeZoneID_ = other.timeZoneID_;
        calendar_.reset(other.calendar_ ? other.calendar_->clone() : nullptr);
    }
    return *this;
}

// Defined here because the header only forward-declares icu::Calendar, and unique_ptr needs the
// complete type to delete it.
UsageCalendar::~UsageCalendar() = default;

std::optional<UsageCalendar::Components> UsageCalendar::components(double time) {
    // Infinities are turned away too, such as the open ends of the "all" period.
    if (!calendar_ || !std::isfinite(time)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(time * 1000.0, status);
    Components parts;
    // The extended year runs on through zero and below without an era, and date() sets the same
    // field, so a year read here can be passed back there.
    parts.year = calendar_->get(UCAL_EXTENDED_YEAR, status);
    parts.month = calendar_->get(UCAL_MONTH, status) + 1;
    parts.day = calendar_->get(UCAL_DATE, status);
    parts.hour = calendar_->get(UCAL_HOUR_OF_DAY, status);
    parts.minute = calendar_->get(UCAL_MINUTE, status);
    // One check at the end is enough: ICU calls do nothing once the status holds a failure.
    if (U_FAILURE(status)) return std::nullopt;
    return parts;
}

// Goes through year, month and day instead of rounding to multiples of 86,400 seconds, which would
// give midnight in UTC rather than in the calendar's zone.
std::optional<double> UsageCalendar::startOfDay(double time) {
    const auto parts = components(time);
    if (!parts) return std::nullopt;
    return date(parts->year, parts->month, parts->day);
}

std::optional<double> UsageCalendar::adding(double time, Unit unit, int count) {
    if (!calendar_ || !std::isfinite(time)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(time * 1000.0, status);
    const UCalendarDateFields field = unit == Unit::day ? UCAL_DATE : unit == Unit::month ? UCAL_MONTH : UCAL_YEAR;
    // add carries into larger fields and pins the day: 31 March plus one month is 30 April. A
    // negative count goes back.
    calendar_->add(field, count, status);
    const UDate result = calendar_->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return result / 1000.0;
}

std::optional<double> UsageCalendar::date(int year, int month, int day) {
    if (!calendar_) return std::nullopt;
    // Without clearing, the hour, minute, second and millisecond of the last computation would
    // remain and the result would not be the start of the day.
    calendar_->clear();
    calendar_->set(UCAL_EXTENDED_YEAR, year);
    calendar_->set(UCAL_MONTH, month - 1);
    calendar_->set(UCAL_DATE, day);
    UErrorCode status = U_ZERO_ERROR;
    const UDate result = calendar_->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return result / 1000.0;
}

std::optional<int> UsageCalendar::daysInMonth(double time) {
    if (!calendar_ || !std::isfinite(time)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(time * 1000.0, status);
    // The actual maximum depends on the month just set: 29 for a time in February 2024, 28 for one
    // in February 2023.
    const int days = calendar_->getActualMaximum(UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

// Uses a formatter of its own with the same zone id and leaves calendar_ alone, which is why it
// can be const.
std::string UsageCalendar::format(double time, std::string_view fieldTemplate, std::string_view locale) const {
    const HistoryDateFormatter formatter(HistoryDateFormatter::bestPattern(fieldTemplate, locale),
                                         {std::string(locale), timeZoneID_});
    return formatter.text(time);
}

}  // namespace lumenvale
