#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// The periods the usage view totals over: a rolling seven-day week, a calendar month, a calendar year, all time.
enum class UsageRange { week, month, year, all };

inline constexpr std::array<UsageRange, 4> allUsageRanges{UsageRange::week, UsageRange::month, UsageRange::year,
                                                          UsageRange::all};

// "week", "month", "year", "all".
std::string_view rawValue(UsageRange range);
std::optional<UsageRange> usageRangeFromRaw(std::string_view raw);
// The range control's name of the range ("周", "月", "年", "全部"), localised.
std::string label(UsageRange range);

}  // namespace lumenvale
