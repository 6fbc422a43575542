/*
 * Decides which recordings count in the usage statistics and for how long. make filters by file,
 * format and size, then takes the duration from resolvedDuration and, once that is known to be
 * finite and positive, the minutes from minutesOf.
 */
#include "App/Settings/Usage/UsageCatalogItem.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {
constexpr std::int64_t smallCompressedFileLimit = 16384;
}  // namespace

// The result can be zero, negative or not finite, for example with an end before the start; make
// rejects those. With no stored duration, a start at 1000, no end and now at 1090 it gives 90
// seconds.
double UsageCatalogItem::resolvedDuration(const RecordingMetadata& recording, double now) {
    if (recording.duration > 0) return recording.duration;
    return recording.endedAt.value_or(now) - recording.startedAt;
}

std::int64_t UsageCatalogItem::minutesOf(double seconds) {
    // 89 seconds round to 1 minute, 90 seconds (1.5) to 2, and 10 seconds to 0, which the last
    // line raises to 1.
    const double minutes = std::round(seconds / 60);
    // 2^63 is the first double past the largest 64-bit integer: converting it or anything above is undefined.
    if (!(minutes < 9223372036854775808.0)) return std::numeric_limits<std::int64_t>::max();
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(minutes));
}

std::optional<UsageCatalogItem> UsageCatalogItem::make(const RecordingMetadata& recording, double now) {
    const std::filesystem::path path(recording.filePath);
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as missing.
    if (recording.filePath.empty() || !std::filesystem::exists(path, error)) return std::nullopt;
    std::string extension = path.extension().string();
    // Drops the leading dot: "talk.WAV" gives ".WAV", then "WAV", and "wav" after lowercasing.
    if (!extension.empty()) extension.erase(0, 1);
    extension = UnicodeText::lowercased(extension);
    // The limit itself is excluded: a compressed file of 16,384 bytes does not count, one of
    // 16,385 goes on to the duration check.
    if (extension != "wav" && extension != "pcm" && recording.byteCount <= smallCompressedFileLimit) {
        return std::nullopt;
    }
    const double duration = resolvedDuration(recording, now);
    if (!std::isfinite(duration) || duration <= 0) return std::nullopt;
    return UsageCatalogItem{recording.id,       recording.startedAt, duration,      minutesOf(duration),
                            recording.filePath, recording.byteCount, recording.note};
}

}  // namespace lumenvale
