#pragma once
#include <cstdint>
#include <string>

namespace lumenvale {

// Clock-style duration texts for the session clock, history rows, the player and transcript stamps.
// Negative durations read as zero everywhere.
namespace DurationTextFormatter {

// Rounds to the nearest second (halves away from zero): "MM:SS" below an hour, "H:MM:SS" from an hour on.
// Not-a-number reads as zero; values beyond the 64-bit second range are clamped to it.
std::string compact(double seconds);

// compact() of the time from `start` to `now`, both wall-clock seconds since 1970.
std::string compactSince(double start, double now);
// compact() of the time from `start` to the current wall-clock moment.
std::string compactSince(double start);

// "HH:MM:SS"; the hour grows past two digits when it must.
std::string clock(std::int64_t seconds);

// Total minutes (not limited to 59) and seconds, "MM:SS".
std::string minutesAndSeconds(std::int64_t seconds);
// A length said inside a sentence, where a clock text would read as a time of day: rounded like compact(), its
// non-zero parts in words: "20 秒", "1 分 15 秒", "3 分", "1 小时 5 秒"; zero is "0 秒".
std::string spoken(double seconds);

}  // namespace DurationTextFormatter

}  // namespace lumenvale
