#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"
#include "Core/Caption/CorrectionObservation.hpp"

namespace lumenvale {

// The log of a full diagnostics run's correction observations: one CorrectionObservationRecord per line.
namespace CorrectionObservationLog {

inline constexpr std::string_view writerQueueLabel = "Lumenvale.CorrectionObservationLog.Writer";

class Writer {
public:
    // Creates or empties the file and opens it; nullptr when it cannot be opened.
    static std::unique_ptr<Writer> open(const std::filesystem::path& path);

    // Queues the observation's line (its time is the observation's own t); returns at once.
    void append(const CorrectionObservation& observation);
    // Returns when every line queued before it is in the file, which is then closed.
    void close();

private:
    explicit Writer(std::unique_ptr<DiagnosticsNDJSONWriter> writer) : writer_(std::move(writer)) {}
    std::unique_ptr<DiagnosticsNDJSONWriter> writer_;
};

}  // namespace CorrectionObservationLog

}  // namespace lumenvale
