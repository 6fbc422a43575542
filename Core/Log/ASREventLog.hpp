#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Caption/ASREvent.hpp"
#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"
#include "Core/Log/ASREventRecord.hpp"

namespace lumenvale {

// The replayable log of a session's recogniser events: one ASREventRecord per line.
namespace ASREventLog {

inline constexpr std::string_view writerQueueLabel = "Lumenvale.ASREventLog.Writer";

// A session's log is a few megabytes an hour; anything past this is refused rather than loaded into memory.
inline constexpr std::uint64_t maxReadableBytes = 256ull * 1024 * 1024;

class Writer {
public:
    // Creates or empties the file and opens it; nullptr when it cannot be opened (the session goes on without it).
    static std::unique_ptr<Writer> open(const std::filesystem::path& path);

    // Queues the event's line with its time; returns at once. Lines reach the file in call order.
    void append(const ASREvent& event, double t);
    // The same at the current wall-clock time.
    void append(const ASREvent& event);
    // Returns when every line queued before it is in the file, which is then closed.
    void close();

private:
    explicit Writer(std::unique_ptr<DiagnosticsNDJSONWriter> writer) : writer_(std::move(writer)) {}
    std::unique_ptr<DiagnosticsNDJSONWriter> writer_;
};

struct ReadResult {
    std::vector<ASREventRecord> records;  // sorted by t; equal times keep their file order
    std::optional<std::string> error;     // set (localised) when the file could not be read at all
};

// Reads a whole log. Blank lines and lines that do not decode (a truncated tail, bad bytes, wrong types) are
// skipped; a missing, unreadable, non-regular or oversized file is an error.
ReadResult read(const std::filesystem::path& path);

}  // namespace ASREventLog

}  // namespace lumenvale
