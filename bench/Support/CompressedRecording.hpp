#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "App/Recordings/RecordingMetadata.hpp"

namespace lumenvale {

// The index entry of the `i`-th of a run of compressed nine-minute recordings ten minutes apart from `firstStart`,
// its audio under `base`/Recordings, as the session recorder and the compressor leave it.
inline RecordingMetadata compressedRecording(const std::filesystem::path& base, int i, double firstStart,
                                             std::int64_t byteCount) {
    RecordingMetadata record;
    record.id = Uuid::random();
    record.startedAt = firstStart + i * 600.0;
    record.endedAt = record.startedAt + 540.5;
    record.filePath = (base / "Recordings" / ("20240101-000000-" + std::to_string(i) + ".m4a")).string();
    record.duration = 540.5;
    record.byteCount = byteCount;
    record.audioFormat = "m4a/aac";
    record.sampleRate = 16000;
    record.channelCount = 1;
    return record;
}

}  // namespace lumenvale
