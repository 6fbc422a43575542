/*
 * Finds the run folders below a base folder, adds up their disk use and deletes the older ones
 * that exceed the given limits. pruneRuns() works on the list from runs() and relies on its
 * newest-first order, because a run's position decides whether it is protected. Links are examined
 * as links at each step, through lstat or symlink_status, so that neither measuring nor deleting
 * leaves the Diagnostics folder.
 */
#include "App/Diagnostics/DiagnosticsCatalog.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "Core/Runtime/Files/DataFolder.hpp"

namespace lumenvale {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view runPrefix = "Live-";

// lstat reads a link's own time, not its target's. 100 s and 500000000 ns give 100.5; an
// unreadable entry gets distantPast and so sorts behind dated runs.
double modificationSeconds(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return DiagnosticsCatalog::distantPast;
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) * 1e-9;
}

}  // namespace

fs::path DiagnosticsCatalog::diagnosticsDirectory(const fs::path& appSupportBase) {
    return appSupportBase / "Diagnostics";
}

std::vector<DiagnosticsCatalog::Run> DiagnosticsCatalog::runs(const fs::path& appSupportBase) {
    std::vector<Run> result;
    const fs::path folder = diagnosticsDirectory(appSupportBase);
    if (!DataFolder::isReal(folder)) return result;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return result;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.') || !name.starts_with(runPrefix)) continue;
        // symlink_status: a link to a folder is not a run.
        std::error_code statusError;
        if (entry.symlink_status(statusError).type() != fs::file_type::directory || statusError) continue;
        result.push_back({entry.path(), modificationSeconds(entry.path())});
    }
    // Names are unique within one folder, so the tie-break leaves no two runs equal and pruning
    // picks the same runs each time.
    std::sort(result.begin(), result.end(), [](const Run& a, const Run& b) {
        if (a.modifiedAt != b.modifiedAt) return a.modifiedAt > b.modifiedAt;
        return a.id() > b.id();
    });
    return result;
}

std::int64_t DiagnosticsCatalog::directorySize(const fs::path& folder) {
    if (!DataFolder::isReal(folder)) return 0;
    std::error_code error;
    // Links inside are counted as themselves and never followed.
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return 0;
    std::int64_t total = 0;
    // A step that fails ends the walk, and the bytes added so far are returned.
    for (auto it = entries; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) continue;
        // st_blocks counts units of 512 bytes: a 1-byte file holding 8 blocks adds 4096. A file
        // without blocks adds its plain length.
        total += info.st_blocks > 0 ? static_cast<std::int64_t>(info.st_blocks) * 512 : info.st_size;
    }
    return total;
}

DiagnosticsCatalog::PruneResult DiagnosticsCatalog::pruneRuns(const fs::path& appSupportBase, int maxRuns,
                                                              std::int64_t maxTotalBytes, int keepMinimum,
                                                              const Measure& measure) {
    const std::vector<Run> list = runs(appSupportBase);
    // Raised to at least 1 before the cast, since a negative number would turn into a huge
    // unsigned one.
    const std::size_t minimumKeep = static_cast<std::size_t>(std::max(keepMinimum, 1));
    PruneResult result;
    if (list.size() <= minimumKeep) return result;
    const fs::path folder = diagnosticsDirectory(appSupportBase);
    std::int64_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Run& run = list[i];
        const std::int64_t size = measure(run.directory);
        // With a minimum of 1, maxRuns 3, a limit of 100 and sizes 60, 50, 30, 10: 60 is kept, 50
        // would make 110 and goes, 30 makes 90 and stays, 10 is fourth and goes. An oversized run
        // thus does not stop a smaller, older one from staying.
        if (i < minimumKeep || (i < static_cast<std::size_t>(std::max(maxRuns, 0)) && kept + size <= maxTotalBytes)) {
            kept += size;
            continue;
        }
        // Checked again just before: the folder may have been swapped for a link since it was listed.
        if (run.directory.parent_path() != folder || !DataFolder::isReal(folder) ||
            !DataFolder::isReal(run.directory)) {
            continue;
        }
        std::error_code error;
        fs::remove_all(run.directory, error);
        if (error) continue;
        result.prunedRuns += 1;
        result.freedBytes += size;
    }
    return result;
}

}  // namespace lumenvale
