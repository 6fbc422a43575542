/*
 * Formats through one shared function. The two entry points differ only in how seconds become
 * calendar fields: gmtime_r or localtime_r.
 */
#include "Core/Text/WallClockText.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace lumenvale::WallClockText {
namespace {

std::string format(double secondsSince1970, const char* pattern, std::tm* (*split)(const std::time_t*, std::tm*)) {
    // Beyond about 30 million years no calendar text exists, and the conversion itself would be undefined.
    constexpr double limit = 1e15;
    // Floor keeps times before 1970 in the right second: -0.5 becomes -1, where a plain cast would
    // give 0.
    const std::time_t whole = std::isfinite(secondsSince1970)
                                  ? static_cast<std::time_t>(std::floor(std::clamp(secondsSince1970, -limit, limit)))
                                  : 0;
    std::tm parts{};
    if (!split(&whole, &parts)) return {};
    char text[64];
    // strftime returns 0 when the text and its null exceed 64 bytes, which yields an empty string.
    const auto length = std::strftime(text, sizeof text, pattern, &parts);
    return std::string(text, length);
}

}  // namespace

std::string utc(double secondsSince1970, const char* pattern) { return format(secondsSince1970, pattern, gmtime_r); }

std::string local(double secondsSince1970, const char* pattern) {
    return format(secondsSince1970, pattern, localtime_r);
}

}  // namespace lumenvale::WallClockText
