#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "App/Settings/Usage/UsageContext.hpp"
#include "App/Settings/Usage/UsageDates.hpp"
#include "App/Settings/Usage/UsageRange.hpp"

namespace lumenvale {

// The usage view's wording of ranges, periods, counts and minutes. Fixed texts are localised one by one; numbers
// are plain decimal digits whatever the locale. `locale` is the usage display locale.

// Whether the locale's identifier begins with "en" in any letter case ("en_US", "EN-gb").
bool usesEnglishUsageFormatting(std::string_view locale = usageDisplayLocale());

std::string rangeTitle(UsageRange range, double anchor, UsageContext& context);
std::string rangeSubtitle(UsageRange range, double anchor, UsageContext& context);
std::string rangeStepperLabel(UsageRange range, double anchor, UsageContext& context);
std::string averageLabel(UsageRange range);

// "3 recordings" / "3次".
std::string formatRecordingCount(std::int64_t count, std::string_view locale = usageDisplayLocale());
// Card values: "59m", "1h 1m", "10h" from 600 minutes on (the rest dropped) / "59分", "1时1分", "10时".
std::string formatMetricMinutes(std::int64_t minutes, std::string_view locale = usageDisplayLocale());
// Every other duration: hours and the minutes left, at any size ("10h 1m" / "10时1分").
std::string formatMinutes(std::int64_t minutes, std::string_view locale = usageDisplayLocale());
// "3 records" / "3 条".
std::string formatRecordCount(std::int64_t count, std::string_view locale = usageDisplayLocale());

}  // namespace lumenvale
