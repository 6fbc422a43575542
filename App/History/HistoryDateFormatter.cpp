/*
 * Turns seconds since 1970 into localized date text and into the start of the local day, with ICU
 * doing the calendar work. The constructor clones the format's calendar after the computer's zone
 * is set on it, so both methods work in the same zone. A pattern that ICU refuses leaves no format
 * and no calendar: text() then answers an empty string and startOfDay() falls back to UTC days.
 */
#include "App/History/HistoryDateFormatter.hpp"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

HistoryDateFormatter::HistoryDateFormatter(std::string_view pattern) {
    const icu::Locale locale(localized("zh_Hans_CN").c_str());
    UErrorCode status = U_ZERO_ERROR;
    format_ = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))), locale,
        status);
    if (U_FAILURE(status)) {
        format_.reset();
        return;
    }
    // Asked at every construction: a change of the computer's zone shows in the next list.
    format_->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    calendar_.reset(format_->getCalendar()->clone());
}

HistoryDateFormatter::~HistoryDateFormatter() = default;

std::string HistoryDateFormatter::text(double secondsSince1970) const {
    if (!format_ || !std::isfinite(secondsSince1970)) return {};
    icu::UnicodeString formatted;
    format_->format(secondsSince1970 * 1000.0, formatted);
    std::string utf8;
    formatted.toUTF8String(utf8);
    return utf8;
}

// Zeroing the clock fields changes calendar_ even though the method is const, so calls on one
// formatter must not overlap. The UTC fallback rounds down: 90000 gives 86400, and -1 gives
// -86400.
double HistoryDateFormatter::startOfDay(double secondsSince1970) const {
    const double utcDay = std::floor(secondsSince1970 / 86400) * 86400;
    if (!calendar_ || !std::isfinite(secondsSince1970)) return utcDay;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(secondsSince1970 * 1000.0, status);
    calendar_->set(UCAL_HOUR_OF_DAY, 0);
    calendar_->set(UCAL_MINUTE, 0);
    calendar_->set(UCAL_SECOND, 0);
    calendar_->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar_->getTime(status);
    return U_SUCCESS(status) ? start / 1000.0 : utcDay;
}

}  // namespace lumenvale
