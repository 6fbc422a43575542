/*
 * Turns second counts into clock texts and worded lengths. Input first becomes a non-negative
 * whole number of seconds, by wholeSeconds for doubles and by a plain clamp for integers, and is
 * then split by division and remainder and joined by the digit helpers. Rounding comes before the
 * split, so a carry reaches the higher fields and the seconds field never shows 60. No state is
 * kept between calls.
 */
#include "Core/Caption/DurationTextFormatter.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {
namespace {

// Pads but never cuts: 7 gives "07", 123 stays "123". The width test counts characters, so a minus
// sign would pass for a digit; callers clamp negatives first.
void appendPadded(std::string& out, std::int64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;  // 24 bytes always hold a 64-bit integer
    if (end - buffer < 2) out.push_back('0');
    out.append(buffer, end);
}

void appendPlain(std::string& out, std::int64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

std::string twoFields(std::int64_t first, std::int64_t second) {
    std::string out;
    appendPadded(out, first);
    out.push_back(':');
    appendPadded(out, second);
    return out;
}

std::string threeFields(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, bool padHours) {
    std::string out;
    if (padHours) {
        appendPadded(out, hours);
    } else {
        appendPlain(out, hours);
    }
    out.push_back(':');
    appendPadded(out, minutes);
    out.push_back(':');
    appendPadded(out, seconds);
    return out;
}

std::int64_t wholeSeconds(double seconds) {
    // NaN compares false with everything, so it needs its own test to stay out of the cast below.
    if (std::isnan(seconds) || seconds <= 0) return 0;
    const double rounded = std::round(seconds);
    // 2^63 is the first double past the int64 range.
    if (rounded >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    // Casting a double outside the int64 range is undefined, so both range checks must stay ahead
    // of this line.
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

namespace DurationTextFormatter {

std::string compact(double seconds) {
    const std::int64_t total = wholeSeconds(seconds);
    if (total < 3600) return twoFields(total / 60, total % 60);
    // 3725 gives 1, then 125 / 60 = 2, then 5: "1:02:05".
    return threeFields(total / 3600, total % 3600 / 60, total % 60, false);
}

std::string compactSince(double start, double now) {
    const double interval = now - start;
    return compact(std::isnan(interval) || interval < 0 ? 0 : interval);
}

std::string compactSince(double start) {
    const auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return compactSince(start, now);
}

std::string clock(std::int64_t seconds) {
    const std::int64_t total = seconds < 0 ? 0 : seconds;
    return threeFields(total / 3600, total % 3600 / 60, total % 60, true);
}

std::string spoken(double seconds) {
    const std::int64_t total = wholeSeconds(seconds);
    const std::int64_t parts[] = {total / 3600, total % 3600 / 60, total % 60};
    const std::string units[] = {localized("小时"), localized("分"), localized("秒")};
    std::string out;
    for (std::size_t i = 0; i < 3; ++i) {
        // The seconds part survives a zero only when the whole total is zero, so the text is never
        // empty.
        if (parts[i] == 0 && !(i == 2 && total == 0)) continue;
        if (!out.empty()) out.push_back(' ');
        appendPlain(out, parts[i]);
        out.push_back(' ');
        out += units[i];
    }
    return out;
}

std::string minutesAndSeconds(std::int64_t seconds) {
    const std::int64_t total = seconds < 0 ? 0 : seconds;
    return twoFields(total / 60, total % 60);
}

}  // namespace DurationTextFormatter

}  // namespace lumenvale
