/*
 * Turns usage ranges, periods, counts and minute totals into display text. The range functions
 * switch on the range and take their dates from the context's calendar and locale. The count and
 * duration functions get only a locale string and choose between fixed English wording and
 * localised units. Both duration formatters go through one helper and differ only in whether long
 * values lose their minutes.
 */
#include "App/Settings/Usage/UsageTexts.hpp"

#include <cctype>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

std::string hoursAndMinutes(std::int64_t minutes, bool dropRestFromTenHours, std::string_view locale) {
    const bool english = usesEnglishUsageFormatting(locale);
    const std::string minuteUnit = english ? "m" : localized("分");
    const std::string hourUnit = english ? "h" : localized("时");
    // Below one hour the hour part is left out, so 0 gives "0m" and 59 gives "59m".
    if (minutes < 60) return std::to_string(minutes) + minuteUnit;
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    // With the flag set, 605 minutes become "10h" while 599 stay "9h 59m"; an exact 120 is "2h"
    // either way.
    if (rest == 0 || (dropRestFromTenHours && minutes >= 600)) return std::to_string(hours) + hourUnit;
    return std::to_string(hours) + hourUnit + (english ? " " : "") + std::to_string(rest) + minuteUnit;
}

}  // namespace

bool usesEnglishUsageFormatting(std::string_view locale) {
    // The size test comes first, so an empty or one-letter locale is simply not English. The casts
    // are needed because tolower is undefined for negative values, which a plain char can hold.
    return locale.size() >= 2 && std::tolower(static_cast<unsigned char>(locale[0])) == 'e' &&
           std::tolower(static_cast<unsigned char>(locale[1])) == 'n';
}

std::string rangeTitle(UsageRange range, double anchor, UsageContext& context) {
    switch (range) {
        case UsageRange::week:
            return localized("最近 7 天");
        case UsageRange::month:
            return localizedDate(anchor, "yMMMM", context.calendar, context.locale);
        case UsageRange::year:
            return localizedDate(anchor, "y", context.calendar, context.locale);
        case UsageRange::all:
            return localized("全部时间");
    }
    // Reached only by a value outside the listed ranges, which yields an empty text.
    return {};
}

std::string rangeSubtitle(UsageRange range, double anchor, UsageContext& context) {
    switch (range) {
        case UsageRange::week: {
            const UsagePeriod period = periodInterval(range, anchor, context.calendar);
            // The subtitle closes with the day before the period's end: an end at the start of 8
            // May is shown as 7 May. If the calendar cannot step back, the end itself is shown.
            const double lastDay =
                context.calendar.adding(period.end, UsageCalendar::Unit::day, -1).value_or(period.end);
            return localizedDate(period.start, "MMMd", context.calendar, context.locale) + " - " +
                   localizedDate(lastDay, "MMMd", context.calendar, context.locale);
        }
        case UsageRange::month:
            return localized("按日汇总本月录音");
        case UsageRange::year:
            return localized("按月汇总全年录音");
        case UsageRange::all:
            return localized("按年汇总所有本地录音");
    }
    return {};
}

std::string rangeStepperLabel(UsageRange range, double anchor, UsageContext& context) {
    switch (range) {
        case UsageRange::week: {
            // Day keys are compared instead of times, so an anchor at any moment of today gets the
            // fixed wording. On any other day the label is the date on which the anchor's period
            // starts.
            if (dayKey(anchor, context.calendar) == dayKey(context.now, context.calendar)) return localized("本周");
            const double start = periodInterval(range, anchor, context.calendar).start;
            return localizedDate(start, "Md", context.calendar, context.locale);
        }
        case UsageRange::month:
            return localizedDate(anchor, "MMM", context.calendar, context.locale);
        case UsageRange::year:
            return localizedDate(anchor, "y", context.calendar, context.locale);
        case UsageRange::all:
            return localized("全部");
    }
    return {};
}

std::string averageLabel(UsageRange range) {
    switch (range) {
        case UsageRange::week:
        case UsageRange::month:
            return localized("活跃日均");
        case UsageRange::year:
            return localized("月均");
        case UsageRange::all:
            return localized("总计");
    }
    return {};
}

std::string formatRecordingCount(std::int64_t count, std::string_view locale) {
    if (usesEnglishUsageFormatting(locale)) return std::to_string(count) + " recordings";
    return std::to_string(count) + localized("次");
}

std::string formatMetricMinutes(std::int64_t minutes, std::string_view locale) {
    return hoursAndMinutes(minutes, true, locale);
}

std::string formatMinutes(std::int64_t minutes, std::string_view locale) {
    return hoursAndMinutes(minutes, false, locale);
}

std::string formatRecordCount(std::int64_t count, std::string_view locale) {
    if (usesEnglishUsageFormatting(locale)) return std::to_string(count) + " records";
    return std::to_string(count) + " " + localized("条");
}

}  // namespace lumenvale
