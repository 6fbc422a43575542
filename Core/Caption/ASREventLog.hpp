#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Diagnostics/NdjsonLogWriter.hpp"
#include "Core/Caption/Logs/ASREventRecord.hpp"

namespace lumenvale {

// The replayable log of a session's recogniser events: one ASREventRecord per line.
namespace ASREventLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.ASREventLog.Writer";

// A session's log is a few megabytes an hour; anything past this is refused rather than loaded into memory.
inline constexpr std::uint64_t maxReadableBytes = 256ull * 1024 * 1024;

// append(t, event) logs the event with its time, t being wall-clock seconds in live use.
using Writer = NdjsonLogWriter<ASREventRecord, writerQueueLabel>;

struct ReadResult {
    std::vector<ASREventRecord> records;  // sorted by t; equal times keep their file order
    std::optional<std::string> error;     // set (localised) when the file could not be read at all
};

// Reads a whole log. Blank lines and lines that do not decode (a truncated tail, bad bytes, wrong types) are
// skipped; a missing, unreadable, non-regular or oversized file is an error.
ReadResult read(const std::filesystem::path& path);

}  // namespace ASREventLog

}  // namespace lumenvale
