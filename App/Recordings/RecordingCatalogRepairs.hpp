#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "App/Recordings/RecordingDeletion.hpp"
#include "App/Recordings/RecordingIndexStore.hpp"
#include "App/Recordings/RecordingPaths.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"

namespace lumenvale {

// The start's repairs of the recording library, once per launch before any other writer exists. Each runs on the
// catalog's queue and gives up while `abandoned` says so; indexRepair() may be asked on any thread.
class RecordingCatalogRepairs {
public:
    // What the start found of an index that could not be trusted whole, and what came back.
    struct IndexRepair {
        std::size_t recovered = 0;  // entries made again from the files on disk
        bool saved = false;         // the index was written again (a damaged one is kept aside first)
        bool unreadable = false;    // the index cannot be read at all: the list comes from the files for this run
        bool missing = false;       // there was no index, only recordings
        std::string problem;        // why, for the log
    };

    // How far the start's rebuild of the index has come: files of the Recordings folder looked at, of how many.
    struct RebuildProgress {
        std::size_t done = 0;
        std::size_t total = 0;
    };

    struct Environment {
        const RecordingPaths& paths;
        RecordingIndexStore& index;
        const RecordingDeletion& deletion;
        // Takes the rebuild's progress, posted from the queue.
        NotificationCenter& notifications;
        RuntimeEventSink runtimeEvent;
        std::function<bool()> abandoned;
    };

    explicit RecordingCatalogRepairs(Environment environment);

    // Makes a damaged or lost index again from the files; an unreadable one is left as it is. What it found and did
    // is kept for indexRepair().
    void recoverIndex();
    std::optional<IndexRepair> indexRepair() const;
    // Ends the entries a crash left open and sweeps the temporaries killed writes left.
    void healStaleRecordings();
    // Drops entries whose audio is gone, but for those owed a transcription. True when the index was saved.
    bool reconcileIndex();
    // Removes sidecars no entry, kept-aside index or audio file names.
    void cleanupOrphanTranscripts();

private:
    void renameUnnameableFiles() const;
    // Posts the rebuild's progress a few times a second at most: each post wakes the history window.
    RecordingIndexStore::RebuildProgress announcedProgress() const;
    void event(std::string_view name, const nlohmann::json& fields,
               std::source_location site = std::source_location::current()) const;

    Environment environment_;
    mutable std::mutex repairLock_;
    std::optional<IndexRepair> indexRepair_;
    // Set by recoverIndex(); read on the queue only.
    bool foundDamagedIndex_ = false;
};

}  // namespace lumenvale
