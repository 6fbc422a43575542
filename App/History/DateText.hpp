#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// Fixed-form date texts of the history files. Times are seconds since 1970 (UTC); the forms are locale-independent.
namespace DateText {

// "2026-03-07T21:04:05Z": UTC, whole seconds (a fraction is dropped, never rounded up).
std::string iso8601(double secondsSince1970);

// Reads the internet date-time form with whole seconds and "Z" or a "+hh:mm"/"-hh:mm" offset; nothing for any
// other form, a fraction of a second included.
std::optional<double> parseISO8601(std::string_view text);

// "20260307-210405" in the computer's current time zone.
std::string localFileStamp(double secondsSince1970);

}  // namespace DateText

}  // namespace lumenvale
