#include "App/Recordings/HistoryDateFormatter.hpp"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

icu::UnicodeString icuText(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// "zh-Hans", "en_US" and "EN-gb" alike.
icu::Locale icuLocale(std::string_view name) {
    std::string tag(name);
    for (char& c : tag) {
        // A language tag is separated by hyphens, so "en_US" is looked up as "en-US"; a name ICU
        // cannot parse gives the root locale.
        if (c == '_') c = '-';
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    return U_SUCCESS(status) ? locale : icu::Locale::getRoot();
}

}  // namespace

HistoryDateFormatter::HistoryDateFormatter(std::string_view pattern, const Style& style) {
    const icu::Locale locale =
        style.locale.empty() ? icu::Locale(localized("zh_Hans_CN").c_str()) : icuLocale(style.locale);
    UErrorCode status = U_ZERO_ERROR;
    format_ = std::make_unique<icu::SimpleDateFormat>(icuText(pattern), locale, status);
    if (U_FAILURE(status)) {
        format_.reset();
        return;
    }
    // Asked at every construction: a change of the computer's zone shows in the next list.
    format_->adoptTimeZone(style.timeZoneID.empty() ? icu::TimeZone::detectHostTimeZone()
                                                    : icu::TimeZone::createTimeZone(icuText(style.timeZoneID)));
    // Cloned only after the zone is adopted, or the calendar would cut days in another zone than
    // the one the text shows.
    calendar_.reset(format_->getCalendar()->clone());
}

HistoryDateFormatter::~HistoryDateFormatter() = default;

std::string HistoryDateFormatter::bestPattern(std::string_view skeleton, std::string_view locale) {
    // Making a generator loads the locale's data: one per locale for the process, used under the lock.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>, std::less<>> generators;
    static std::map<std::pair<std::string, std::string>, std::string> patterns;
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(std::string(locale), std::string(skeleton));
    if (const auto known = patterns.find(key); known != patterns.end()) return known->second;
    auto generator = generators.find(locale);
    if (generator == generators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> made(
            icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
        // A failed generator is kept as null, so a locale without one is not tried again on every
        // call.
        if (U_FAILURE(status)) made.reset();
        generator = generators.emplace(std::string(locale), std::move(made)).first;
    }
    std::string pattern(skeleton);
    if (generator->second) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString best = generator->second->getBestPattern(icuText(skeleton), status);
        if (U_SUCCESS(status)) {
            pattern.clear();
            best.toUTF8String(pattern);
        }
    }
    // The unchanged skeleton is remembered too when ICU gave no pattern.
    patterns.emplace(key, pattern);
    return pattern;
}

std::string HistoryDateFormatter::text(double secondsSince1970) const {
    if (!format_ || !std::isfinite(secondsSince1970)) return {};
    icu::UnicodeString formatted;
    format_->format(secondsSince1970 * 1000.0, formatted);
    std::string utf8;
    formatted.toUTF8String(utf8);
    return utf8;
}

double HistoryDateFormatter::startOfDay(double secondsSince1970) const {
    // Rounds down, not towards zero: -1 belongs to the day starting at -86400. A NaN or an
    // infinity comes back as it is.
    const double utcDay = std::floor(secondsSince1970 / 86400) * 86400;
    if (!calendar_ || !std::isfinite(secondsSince1970)) return utcDay;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(secondsSince1970 * 1000.0, status);
    // This changes the shared calendar even though the method is const, which is one reason a
    // formatter belongs to one thread.
    calendar_->set(UCAL_HOUR_OF_DAY, 0);
    calendar_->set(UCAL_MINUTE, 0);
    calendar_->set(UCAL_SECOND, 0);
    calendar_->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar_->getTime(status);
    return U_SUCCESS(status) ? start / 1000.0 : utcDay;
}

}  // namespace lumenvale
