/*
 * Makes the recording folders and clears leftover temporaries from them. Transcripts is swept here
 * but not created by prepare(), so a caller that needs it must make it itself.
 */
#include "App/Recordings/RecordingFolders.hpp"

#include <filesystem>

#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"

namespace lumenvale::RecordingFolders {

namespace fs = std::filesystem;

std::error_code prepare(const RecordingPaths& paths) {
    if (auto error = DataFolder::prepareInside(paths.appSupportBase(), paths.recordingsDirectory().filename()))
        return error;
    (void)DataFolder::prepareInside(paths.appSupportBase(), paths.diagnosticsDirectory().filename());
    return {};
}

void sweepStaleTemporaries(const RecordingPaths& paths) {
    for (const auto& folder : {paths.transcriptsDirectory(), paths.recordingsDirectory()}) {
        if (DataFolder::isReal(folder)) AtomicFile::removeStaleTemporariesIn(folder);
    }
    // A diagnostics run writes its files in its own folder and the folders below it.
    if (!DataFolder::isReal(paths.diagnosticsDirectory())) return;
    std::error_code error;
    fs::recursive_directory_iterator it(paths.diagnosticsDirectory(), fs::directory_options::none, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        // Entries directly in Diagnostics have depth 0. A folder at depth 3, such as
        // Diagnostics/a/b/c/d, is still swept below, but nothing inside it is visited.
        if (it.depth() >= 3) it.disable_recursion_pending();
        std::error_code kind;
        if (it->symlink_status(kind).type() == fs::file_type::directory) AtomicFile::removeStaleTemporariesIn(it->path());
    }
    // The walk yields only what lies below Diagnostics, so the folder itself is swept separately,
    // even if the walk stopped on an error.
    AtomicFile::removeStaleTemporariesIn(paths.diagnosticsDirectory());
}

}  // namespace lumenvale::RecordingFolders
