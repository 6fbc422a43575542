/*
 * Guards and performs the writing of an export file. A write first compares the destination with
 * the library's own paths, both sides resolved the same way, and reaches the disk only when none
 * matches. Either outcome comes back as a value: an error with its kind, or nothing.
 */
#include "App/History/Export/HistoryTranscriptExportFile.hpp"

#include <algorithm>

#include "App/Recordings/StorageRefusal.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"

namespace lumenvale {

namespace fs = std::filesystem;

namespace {

// The path with every link resolved that exists so far; the rest kept lexically normal.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    // Made absolute first, because weakly_canonical leaves a relative path relative when no
    // leading part of it exists, and it would then never match the base.
    auto absolute = fs::absolute(path, error);
    if (error) absolute = path;
    auto result = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : result;
}

// Compares whole path components, so "Recordings2/a" is not within "Recordings"; the folder itself
// does not count as within.
bool isWithin(const fs::path& path, const fs::path& folder) {
    const auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathAt != path.end();
}

}  // namespace

bool HistoryTranscriptExportFile::isLibraryFile(const fs::path& destination, const fs::path& appSupportBase) {
    const auto target = resolved(destination);
    const auto base = resolved(appSupportBase);
    if (target == base / "recordings.json") return true;
    // A destination that does not exist yet only sets the error here; the answer is then false and
    // the folder check decides.
    std::error_code error;
    // A second hard link to the index is the index too.
    if (fs::equivalent(target, base / "recordings.json", error)) return true;
    constexpr const char* folders[] = {"Recordings", "Transcripts", "Diagnostics"};
    return std::any_of(std::begin(folders), std::end(folders),
                       [&](const char* folder) { return isWithin(target, base / folder); });
}

std::optional<HistoryTranscriptExportError> HistoryTranscriptExportFile::write(const fs::path& destination,
                                                                               std::string_view bytes,
                                                                               const fs::path& appSupportBase) {
    using Kind = HistoryTranscriptExportError::Kind;
    if (isLibraryFile(destination, appSupportBase)) return HistoryTranscriptExportError{Kind::libraryFile, {}};
    if (auto failure = atomicWrite(destination, bytes)) {
        return HistoryTranscriptExportError{Kind::writeFailed, StorageRefusal::cause(failure->code)};
    }
    return std::nullopt;
}

}  // namespace lumenvale
