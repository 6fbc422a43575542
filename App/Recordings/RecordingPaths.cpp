/*
 * Derives each path from the base folder by joining names, with sidecars named by the recording's
 * identifier, and checks whether a given file lies directly in the Recordings folder.
 */
#include "App/Recordings/RecordingPaths.hpp"

#include <string>
#include <system_error>

namespace lumenvale {

namespace fs = std::filesystem;

fs::path RecordingPaths::indexURL() const { return appSupportBase_ / "recordings.json"; }
fs::path RecordingPaths::recordingsDirectory() const { return appSupportBase_ / "Recordings"; }
fs::path RecordingPaths::transcriptsDirectory() const { return appSupportBase_ / "Transcripts"; }
fs::path RecordingPaths::diagnosticsDirectory() const { return appSupportBase_ / "Diagnostics"; }
fs::path RecordingPaths::transcriptURL(const Uuid& id) const {
    return transcriptsDirectory() / (id.uuidString() + ".txt");
}
fs::path RecordingPaths::bilingualTranscriptURL(const Uuid& id) const {
    return transcriptsDirectory() / (id.uuidString() + ".bilingual.txt");
}
fs::path RecordingPaths::wordTimelineURL(const Uuid& id) const {
    return transcriptsDirectory() / (id.uuidString() + ".words.json");
}
fs::path RecordingPaths::transcriptionPiecesURL(const Uuid& id) const {
    return transcriptsDirectory() / (id.uuidString() + ".pieces.ndjson");
}

bool RecordingPaths::isInRecordingsDirectory(const fs::path& file) const {
    if (file.native().find('\0') != std::string::npos || !file.is_absolute()) return false;
    const auto name = file.filename();
    // "Recordings/.." has Recordings as its parent but names the base, and a trailing slash leaves
    // no name.
    if (name.empty() || name == "." || name == "..") return false;
    // The folder as the system resolves it, links and ".." alike.
    std::error_code error;
    // Only the parent is resolved, so a link lying in Recordings counts as an entry there. A file
    // in Recordings/sub does not, and a missing folder gives false.
    const auto folder = fs::canonical(file.parent_path(), error);
    if (error) return false;
    const auto recordings = fs::canonical(recordingsDirectory(), error);
    return !error && folder == recordings;
}

}  // namespace lumenvale
