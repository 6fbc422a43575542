#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"

namespace lumenvale {

// Watches the process's memory between sessions. The live session stops it when a session starts and starts it
// again when one has finished.
class IdleMemorySentinel {
public:
    // The live state to put in each sample.
    using SnapshotProvider = std::function<DiagnosticsFieldMap()>;

    virtual ~IdleMemorySentinel() = default;
    // Stops a running watch first. Without a run folder the samples go to the runtime event log only. Never fails.
    virtual void start(std::optional<std::filesystem::path> runDirectory, std::string reason,
                       SnapshotProvider snapshotProvider) = 0;
    // Harmless when not running.
    virtual void stop(std::string reason) = 0;
};

}  // namespace lumenvale
