#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Recordings/RecordingIndexStore.hpp"
#include "App/Recordings/RecordingMetadata.hpp"
#include "App/Recordings/RecordingPaths.hpp"
#include "App/Recordings/RecordingSidecarStore.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

class LumenvaleFileLogger;

// Removes recordings with every trace they leave: audio (only in the Recordings folder), sidecars, diagnostics runs
// and runtime log lines, then the entry. Runs on the catalog's queue only.
class RecordingDeletion {
public:
    // The runtime event log's own deletions. They are called while the catalog's queue is held, so the order is
    // always the index queue first, then the log's queue.
    struct RuntimeLog {
        std::function<void(const std::set<Uuid>& recordingIDs, const std::set<std::string>& texts)> deleteEntries;
        std::function<void()> deleteAllLogs;

        // The process's runtime event log.
        static RuntimeLog of(LumenvaleFileLogger& log);
    };

    RecordingDeletion(const RecordingPaths& paths, RecordingIndexStore& index, const RecordingSidecarStore& sidecars,
                      RuntimeLog runtimeLog);

    // True when the index was saved.
    bool deleteRecording(const Uuid& id);
    // Recordings, Transcripts, Diagnostics, kept-aside index copies and the runtime log go; the folders come back
    // empty with an empty index. True when all of that was made again.
    bool deleteAll();
    // The recording's audio files in the Recordings folder and its sidecars; the entry stays.
    void deleteArtifacts(const RecordingMetadata& entry) const;

    // The diagnostics run folders that name any of the recordings, newest first.
    std::vector<std::filesystem::path> diagnosticsRuns(const std::set<Uuid>& ids) const;
    std::optional<std::filesystem::path> newestDiagnosticsRun(const Uuid& id) const;

private:
    // The entry's audio and, in the Recordings folder, its siblings of every format a recording may have.
    std::vector<std::filesystem::path> audioArtifacts(const RecordingMetadata& entry) const;

    const RecordingPaths& paths_;
    RecordingIndexStore& index_;
    const RecordingSidecarStore& sidecars_;
    RuntimeLog runtimeLog_;
};

}  // namespace lumenvale
