#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale {

// The replay command: `--replay <events.ndjson> [--freeze 0.6[,0.9,...]] [--self-segments] [--no-segment]
// [--no-clause] [--early-cut] [--words] [--t0 <seconds>] [--timeline-out <dir>]`. Reads a recogniser event log,
// replays it once per freeze value and prints a report per value; with --timeline-out it writes one timeline
// document per value instead of printing the transcript. Options are whole arguments, matched exactly; the first
// occurrence counts; anything else is ignored.
namespace ReplayCLI {

inline constexpr std::string_view usageLine =
    "usage: Lumenvale --replay <events.ndjson> [--freeze 0.6[,0.9,...]] [--self-segments] [--cumulative-partials] "
    "[--no-segment] [--no-clause]";

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;  // unreadable or empty log, a timeline that could not be written
inline constexpr int exitUsage = 64;

// `arguments` are the process's, program path first. Every line, errors included, goes to `out`. Returns the exit
// status: 0 only when every requested replay ran and every requested timeline file was written.
int run(const std::vector<std::string>& arguments, std::ostream& out);

// A finite decimal number, optionally signed, with an optional exponent; nothing else (no blanks, no names).
std::optional<double> parseNumber(std::string_view text);

// The shortest text that reads back as the same number, with a digit after the point for whole numbers:
// 0.6 → "0.6", 1 → "1.0".
std::string numberText(double value);

}  // namespace ReplayCLI

}  // namespace lumenvale
