/*
 * Condenses the inputs of a statistics build into a small comparable key and hashes that key for
 * unordered containers. The source text is not kept, only its hash and character count.
 */
#include "App/History/WordStats/HistoryWordStatsCacheKey.hpp"

#include <cmath>
#include <functional>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

HistoryWordStatsCacheKey HistoryWordStatsCacheKey::make(std::string_view sourceText, std::optional<int> sentenceCount,
                                                        double durationSeconds, std::optional<Uuid> recordingID) {
    HistoryWordStatsCacheKey key;
    key.recordingID = recordingID;
    key.sourceHash = std::hash<std::string_view>{}(sourceText);
    key.sourceLength = static_cast<std::int64_t>(UnicodeText::characterCount(sourceText));
    // -1 keeps "none given" apart from a given count of 0.
    key.sentenceCount = sentenceCount.value_or(-1);
    // Converting a value outside the integer's range is undefined, so the bound is checked on the double first.
    const double millis = std::round(durationSeconds * 1000.0);
    // Lies just under the 64-bit maximum of about 9.223e18, so a value that passes converts
    // without overflow. A duration of 12.3456 seconds becomes 12346.
    constexpr double limit = 9.2e18;
    key.durationMillis = std::isfinite(millis) && std::abs(millis) < limit ? static_cast<std::int64_t>(millis)
                                                                          : unrepresentableDurationMillis;
    return key;
}

}  // namespace lumenvale

std::size_t std::hash<lumenvale::HistoryWordStatsCacheKey>::operator()(
    const lumenvale::HistoryWordStatsCacheKey& key) const noexcept {
    std::size_t seed = key.sourceHash;
    // Shifting the running seed into each step makes the result depend on the order of the fields,
    // so equal values in different fields do not cancel out.
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(key.recordingID ? std::hash<lumenvale::Uuid>{}(*key.recordingID) : 0);
    mix(std::hash<std::int64_t>{}(key.sourceLength));
    mix(std::hash<std::int64_t>{}(key.sentenceCount));
    mix(std::hash<std::int64_t>{}(key.durationMillis));
    return seed;
}
