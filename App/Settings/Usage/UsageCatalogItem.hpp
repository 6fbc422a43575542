#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "App/Recordings/RecordingMetadata.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One recording of the index that the usage statistics count.
struct UsageCatalogItem {
    Uuid id;
    double startedAt = 0;
    double duration = 0;       // seconds, always > 0
    std::int64_t minutes = 1;  // whole minutes counted, at least 1
    std::string filePath;
    std::int64_t byteCount = 0;
    std::optional<std::string> note;

    friend bool operator==(const UsageCatalogItem&, const UsageCatalogItem&) = default;

    // Nothing when the recording cannot count: its audio file is gone; it is not a WAV or PCM file and the index
    // gives it at most 16,384 bytes; or its duration is not a positive finite number. Looks at the file system.
    static std::optional<UsageCatalogItem> make(const RecordingMetadata& recording, double now);
    // The stored duration when positive, else the time from the start to the end (or to `now` while under way).
    static double resolvedDuration(const RecordingMetadata& recording, double now);
    // max(1, seconds / 60 rounded half away from zero); saturates at the largest 64-bit integer.
    static std::int64_t minutesOf(double seconds);
};

}  // namespace lumenvale
