#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

#include "Core/Caption/BoundaryObservation.hpp"
#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"

namespace lumenvale {

// The boundary log of a diagnostics run: one BoundaryObservationRecord per line.
namespace BoundaryObservationLog {

inline constexpr std::string_view writerQueueLabel = "Lumenvale.BoundaryObservationLog.Writer";

class Writer {
public:
    // Creates or empties the file and opens it; nullptr when it cannot be opened.
    static std::unique_ptr<Writer> open(const std::filesystem::path& path);

    // Copies the observation into its record on the caller's thread, then queues the line; returns at once.
    void append(const BoundaryObservation& observation);
    // Returns when every line queued before it is in the file, which is then closed.
    void close();

private:
    explicit Writer(std::unique_ptr<DiagnosticsNDJSONWriter> writer) : writer_(std::move(writer)) {}
    std::unique_ptr<DiagnosticsNDJSONWriter> writer_;
};

}  // namespace BoundaryObservationLog

}  // namespace lumenvale
