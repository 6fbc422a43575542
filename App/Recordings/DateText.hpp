#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// Fixed-form date texts of the history files. Times are seconds since 1970 (UTC); the forms are locale-independent.
namespace DateText {

// The stored form holds four-digit years: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
inline constexpr double earliestWritable = -62167219200.0;
inline constexpr double latestWritable = 253402300799.0;

// Whether the whole second of that time lies in the stored form's range (never for a NaN or an infinity).
bool isWritable(double secondsSince1970);
// The time itself when writable; otherwise the nearest end of the range (1970 for a NaN).
double nearestWritable(double secondsSince1970);

// "2026-03-07T21:04:05Z": UTC, whole seconds (a fraction is dropped, never rounded up), the year in four digits.
// A time beyond the range is written as nearestWritable() gives it, so the text always reads back.
std::string iso8601(double secondsSince1970);

// Reads the internet date-time form with whole seconds and "Z" or a "+hh:mm"/"-hh:mm" offset; nothing for any
// other form, a fraction of a second included, or for an offset that carries the time out of the writable range.
std::optional<double> parseISO8601(std::string_view text);

// "20260307-210405" in the computer's current time zone.
std::string localFileStamp(double secondsSince1970);

}  // namespace DateText

}  // namespace lumenvale
