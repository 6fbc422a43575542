#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumenvale {

// The diagnostics run folders ("Live-…" directly under <appSupportBase>/Diagnostics): listed newest first,
// measured and pruned. Keeps no state and reads the file system on every call; any thread. Symbolic links are
// never listed, measured through or removed, so nothing outside the folder can be counted or deleted.
namespace DiagnosticsCatalog {

struct Run {
    std::filesystem::path directory;
    // Seconds since 1970 of the folder's own content modification; distantPast when it cannot be read.
    double modifiedAt = 0;

    // The folder's name, for example "Live-2026-03-01-10-15-00".
    std::string id() const { return directory.filename().string(); }
    bool operator==(const Run&) const = default;
};

struct PruneResult {
    int prunedRuns = 0;
    std::int64_t freedBytes = 0;
    bool operator==(const PruneResult&) const = default;
};

// The size of one folder in bytes.
using Measure = std::function<std::int64_t(const std::filesystem::path& folder)>;

inline constexpr double distantPast = -62135596800.0;  // 0001-01-01

std::filesystem::path diagnosticsDirectory(const std::filesystem::path& appSupportBase);

// The run folders under the base, newest first; equal dates: the greater name first. Empty when the Diagnostics
// folder is missing, unreadable or itself a link.
std::vector<Run> runs(const std::filesystem::path& appSupportBase);

// The allocated bytes of every file below the folder; entries that cannot be read count 0.
std::int64_t directorySize(const std::filesystem::path& folder);

// Keeps the newest max(keepMinimum, 1) runs whatever their size, then, up to maxRuns, each run that still fits
// maxTotalBytes with the kept ones; removes the rest. Nothing is measured when there are no more runs than are
// always kept. A run that cannot be removed stays and is not counted.
PruneResult pruneRuns(const std::filesystem::path& appSupportBase, int maxRuns, std::int64_t maxTotalBytes,
                      int keepMinimum, const Measure& measure = directorySize);

}  // namespace DiagnosticsCatalog

}  // namespace lumenvale
