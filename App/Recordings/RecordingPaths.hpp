#pragma once
#include <filesystem>
#include <utility>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Where the recording library keeps its files under one base folder: the index, the Recordings, Transcripts and
// Diagnostics folders and each recording's sidecars. Naming a path reads nothing; any thread.
class RecordingPaths {
public:
    explicit RecordingPaths(std::filesystem::path appSupportBase) : appSupportBase_(std::move(appSupportBase)) {}

    const std::filesystem::path& appSupportBase() const { return appSupportBase_; }
    std::filesystem::path indexURL() const;
    std::filesystem::path recordingsDirectory() const;
    std::filesystem::path transcriptsDirectory() const;
    std::filesystem::path diagnosticsDirectory() const;
    std::filesystem::path transcriptURL(const Uuid& id) const;
    std::filesystem::path bilingualTranscriptURL(const Uuid& id) const;
    std::filesystem::path wordTimelineURL(const Uuid& id) const;
    // The pieces of its transcription heard so far (FileTranscriptionPieceStore), while one is owed.
    std::filesystem::path transcriptionPiecesURL(const Uuid& id) const;
    // True when `file` names an entry of the Recordings folder itself: an absolute path without NUL whose folder,
    // with every link resolved, is the real Recordings folder. Audio the index names is changed or removed only
    // there. Looks at the file system.
    bool isInRecordingsDirectory(const std::filesystem::path& file) const;

private:
    std::filesystem::path appSupportBase_;
};

}  // namespace lumenvale
