/*
 * Converts between seconds since 1970 and calendar text. Writing clamps the time to the writable
 * range, splits it into day and second of day, and turns the day number into a date; parsing
 * checks each field, turns the date back into a day number and applies the zone offset. Both
 * directions hold to the same range through isWritable. The functions share no state, and the
 * local-time stamp for file names is left to WallClockText.
 */
#include "App/Recordings/DateText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "Core/Text/WallClockText.hpp"

namespace lumenvale::DateText {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day comes last and shifts no other month. 1970-01-01
    // becomes year 1969, day 306: era 4, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The proleptic Gregorian date of a day count since 1970-01-01 (H. Hinnant's civil_from_days).
void civilFromDays(long long days, long long& y, unsigned& m, unsigned& d) {
    days += 719468;
    // Division truncates toward zero, so negative counts are shifted first to round down; doe then
    // stays within 0 to 146096. Day 59 gives era 4, doe 135139, yoe 370 and doy 0, which is
    // 1970-03-01.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so they get the 1 back.
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

void appendPadded(std::string& text, long long value, int width) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // The width is a minimum: 5 at width 2 becomes "05", while a longer number is written whole.
    // The max keeps a negative difference from turning into a huge count.
    text.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, width - (end - digits))), '0');
    text.append(digits, static_cast<std::size_t>(end - digits));
}

bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    // Checked by hand because from_chars alone would accept a minus sign, as in "-5".
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + count, out);
    return error == std::errc() && end == text.data() + at + count;
}

}  // namespace

// Compares the floored second, since that is what iso8601 writes. NaN fails both comparisons and
// is not writable.
bool isWritable(double secondsSince1970) {
    const double whole = std::floor(secondsSince1970);
    return whole >= earliestWritable && whole <= latestWritable;
}

double nearestWritable(double secondsSince1970) {
    if (std::isnan(secondsSince1970)) return 0;
    if (isWritable(secondsSince1970)) return secondsSince1970;
    return secondsSince1970 < 0 ? earliestWritable : latestWritable;
}

// Clamping comes before the cast, as a double outside the range of long long cannot be converted.
// Rounding down holds before 1970 too: -0.5 becomes second -1, then day -1 and second 86399,
// written 1969-12-31T23:59:59Z.
std::string iso8601(double secondsSince1970) {
    const auto seconds = static_cast<long long>(std::floor(nearestWritable(secondsSince1970)));
    const long long days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const long long secondOfDay = seconds - days * 86400;
    long long year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    std::string text;
    text.reserve(20);
    appendPadded(text, year, 4);
    text += '-';
    appendPadded(text, month, 2);
    text += '-';
    appendPadded(text, day, 2);
    text += 'T';
    appendPadded(text, secondOfDay / 3600, 2);
    text += ':';
    appendPadded(text, secondOfDay / 60 % 60, 2);
    text += ':';
    appendPadded(text, secondOfDay % 60, 2);
    text += 'Z';
    return text;
}

std::optional<double> parseISO8601(std::string_view text) {
    int year, month, day, hour, minute, second;
    // The shortest accepted form has 20 characters, so the fixed positions read below exist.
    if (text.size() < 20) return std::nullopt;
    if (!readDigits(text, 0, 4, year) || text[4] != '-' || !readDigits(text, 5, 2, month) || text[7] != '-' ||
        !readDigits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') || !readDigits(text, 11, 2, hour) ||
        text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' || !readDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    // February stands at 29 here; the leap test below refuses that day in other years.
    static constexpr int daysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth[month - 1] || (month == 2 && day == 29 && !leap) ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    // The zone has to follow the seconds directly, so fractions of a second are refused, as is a
    // text without a zone.
    const std::string_view zone = text.substr(19);
    if (zone == "Z" || zone == "z") {
        offsetSeconds = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int offsetHours, offsetMinutes;
        if (!readDigits(zone, 1, 2, offsetHours) || !readDigits(zone, 4, 2, offsetMinutes) || offsetHours > 23 ||
            offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is subtracted to reach UTC: 1970-01-01T01:00:00+01:00 gives 3600 - 3600 = 0. The
    // range is checked afterwards, because the offset can carry a time across a bound.
    const auto seconds = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds);
    if (!isWritable(seconds)) return std::nullopt;
    return seconds;
}

std::string localFileStamp(double secondsSince1970) { return WallClockText::local(secondsSince1970, "%Y%m%d-%H%M%S"); }

}  // namespace lumenvale::DateText
