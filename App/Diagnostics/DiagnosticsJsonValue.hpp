#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// Lenient readers of single values in files that developer tools wrote (a run's report and manifest).
namespace DiagnosticsJsonValue {

// Text unchanged; a boolean as "true"/"false"; any number as the shortest text that reads back as the same
// double, always with a decimal point (1 → "1.0"); anything else, or no value, the fallback.
std::string stringValue(const nlohmann::json* value, std::string_view fallback);

// An integer unchanged; another number truncated toward zero; text of an optional sign and decimal digits only.
// Absent for anything else and for every value outside the signed 64-bit range.
std::optional<std::int64_t> intValue(const nlohmann::json* value);

// The member `key` of `object`, or null when `object` is not an object or lacks it.
const nlohmann::json* member(const nlohmann::json* object, std::string_view key);

}  // namespace DiagnosticsJsonValue

}  // namespace lumenvale
