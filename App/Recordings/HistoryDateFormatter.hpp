#pragma once
#include <unicode/uversion.h>

#include <memory>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class Calendar;
class SimpleDateFormat;
U_NAMESPACE_END

namespace lumenvale {

// Dates of the history window and its files in the history locale (the localized "zh_Hans_CN") with one ICU
// pattern, in the computer's time zone as it is when the formatter is made; the usage statistics use it with their
// own locale, zone and templates. Making one costs more than formatting many dates, so a caller formatting a list
// makes one and keeps it for the list. Not thread-safe; one per thread.
class HistoryDateFormatter {
public:
    struct Style {
        std::string locale;      // ICU or BCP 47 name; empty: the history locale
        std::string timeZoneID;  // empty: the computer's zone
    };

    // `pattern` as ICU spells it; callers look a localised pattern up first ("M月d日").
    explicit HistoryDateFormatter(std::string_view pattern, const Style& style = {});
    ~HistoryDateFormatter();
    HistoryDateFormatter(const HistoryDateFormatter&) = delete;
    HistoryDateFormatter& operator=(const HistoryDateFormatter&) = delete;

    // The locale's own pattern for a template of fields ("MMMd", "yMMMM"): the locale decides order, separators
    // and words. The template itself when ICU has no generator for the locale. Thread-safe; remembered per locale.
    static std::string bestPattern(std::string_view skeleton, std::string_view locale);

    // The formatted moment (seconds since 1970); the empty text when ICU refused the pattern.
    std::string text(double secondsSince1970) const;

    // The start of the calendar day of that moment in the formatter's zone, in seconds since 1970.
    double startOfDay(double secondsSince1970) const;

private:
    std::unique_ptr<icu::SimpleDateFormat> format_;
    std::unique_ptr<icu::Calendar> calendar_;
};

}  // namespace lumenvale
