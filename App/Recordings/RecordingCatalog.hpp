#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "App/Recordings/HistoryWordTimeline.hpp"
#include "App/Recordings/RecordingCatalogRepairs.hpp"
#include "App/Recordings/RecordingDeletion.hpp"
#include "App/Recordings/RecordingIndexStore.hpp"
#include "App/Recordings/RecordingMetadata.hpp"
#include "App/Recordings/RecordingPaths.hpp"
#include "App/Recordings/RecordingSidecarStore.hpp"
#include "App/Recordings/RecordingTranscriptSaveOutcome.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The only writer of the recording index (<appSupportBase>/recordings.json) and of the transcript sidecars
// (<appSupportBase>/Transcripts). Every operation runs on the catalog's serial queue,
// "Lumenvale.RecordingCatalog.index", and its task resumes on the awaiting task's executor: no index or sidecar
// I/O, repair or deletion runs on the main executor. Changes post "recordingCatalogDidChange" (and refined saves
// "recordingTranscriptDidUpdate") once the queue has been left, on the awaiting task's executor.
//
// The blocking forms are for code already on a worker thread or a queue of its own (the refinement's worker, the
// recorder's writer queue, the compression queue): they run on the index queue and wait, or run inline when called
// from it, and post on the calling thread. The catalog must outlive every task that uses it.
//
// It owns the queue and the announcements; the index cycle, the sidecars, deletion and the start's repairs are
// classes of their own that run on that queue.
class RecordingCatalog {
public:
    // The runtime event log's own deletions. deleteRecording and deleteAll call them while holding the index queue,
    // so the order is always the index queue first, then the log's queue.
    using RuntimeLogDeletion = RecordingDeletion::RuntimeLog;

    struct Environment {
        std::filesystem::path appSupportBase;
        NotificationCenter& notifications;
        RuntimeEventSink runtimeEvent;
        RuntimeLogDeletion runtimeLog;
        // Stamps the kept-aside copies of a replaced index; none: the system's clock.
        const Clock* clock = nullptr;
    };

    explicit RecordingCatalog(Environment environment);
    // Runs what was queued before, then stops the queue.
    ~RecordingCatalog();
    RecordingCatalog(const RecordingCatalog&) = delete;
    RecordingCatalog& operator=(const RecordingCatalog&) = delete;

    // The process's catalog: LumenvalePaths::appSupportBase() as it is at the first call, the shared notification
    // centre and the runtime event log.
    static RecordingCatalog& shared();

    // --- Paths (no I/O; any thread) ---
    const RecordingPaths& paths() const { return paths_; }

    // A sidecar's bytes; none when missing, unreadable, larger than any transcript (64 MiB), or not a regular file
    // in a real folder (links are never read through).
    static std::optional<std::string> readSidecar(const std::filesystem::path& file,
                                                  std::uint64_t maxBytes = 64ull * 1024 * 1024);
    // The word timeline sidecar (at most HistoryWordTimeline::maxFileBytes), read the same way; none when it
    // cannot be read or is no timeline. Reads the disk: never on the main executor.
    static std::optional<HistoryWordTimeline> readWordTimeline(const std::filesystem::path& file);

    // --- The index ---

    // The entries as stored (not re-sorted). A missing or unreadable file gives an empty list; a damaged one gives
    // the entries that decode. Records a change could not save this run are laid over them, newest first.
    Task<std::vector<RecordingMetadata>> load();

    // Replaces the entry with the same id (keeping its note when the record has none) or appends the record. True
    // when the index was saved.
    Task<bool> upsert(RecordingMetadata record);

    // Replaces the entry with the same id as upsert() does, but never adds one: a recording deleted meanwhile stays
    // deleted. True when an entry was replaced and saved. Used by updates that follow a recording's start.
    Task<bool> updateExisting(RecordingMetadata record);

    // Sets the note of that entry; an empty note removes it. An unknown id changes nothing but still saves.
    Task<void> setNote(std::string note, Uuid id);

    // --- Background transcriptions ---

    // Sets what the recording's entry owes its transcription (none: nothing). A recording not in the index, or one
    // already so, is not saved. True when the index was saved.
    Task<bool> setTranscription(Uuid id, std::optional<RecordingTranscription> transcription);
    bool setTranscriptionBlocking(const Uuid& id, const std::optional<RecordingTranscription>& transcription);
    // Several recordings' at once, in one save of the index.
    using TranscriptionChanges = RecordingIndexStore::TranscriptionChanges;
    Task<bool> setTranscriptions(TranscriptionChanges changes);
    // The same queued behind what is queued already, not waited for: for the main thread.
    void setTranscriptionLater(Uuid id, std::optional<RecordingTranscription> transcription);
    // Waits until everything queued so far has run: the last writes before the process ends. Loads and start-up
    // repairs queued or under way meanwhile are given up instead (they have nothing to write yet, and nobody will see
    // what they read): a quit does not wait for an index of years to be read.
    void waitUntilQueuedWritten();
    // Whether a caller waits there now: loads and repairs give up (any thread).
    bool readsAbandoned() const { return quitsWaiting_.load() > 0; }

    // --- Transcript sidecars ---

    // Plain saves: no index check, no notification. True when saved (or removed, for an empty text or timeline).
    Task<bool> saveTranscript(std::string text, Uuid id);
    Task<bool> saveBilingualTranscript(std::string text, Uuid id);
    Task<bool> saveWordTimeline(std::optional<HistoryWordTimeline> timeline, Uuid id);

    // Refined saves: only for a recording that is in the index. A readable index without the recording means it was
    // deleted: nothing is written and its sidecars are removed. An index that cannot be read makes the save fail and
    // leaves the sidecars alone. "recordingTranscriptDidUpdate" follows a successful save.
    Task<RecordingTranscriptSaveOutcome> saveRefinedSourceTranscript(std::string sourceText,
                                                                     std::optional<HistoryWordTimeline> timeline,
                                                                     Uuid id);
    Task<RecordingTranscriptSaveOutcome> saveRefinedTranscript(std::string sourceText, std::string bilingualText,
                                                               std::optional<HistoryWordTimeline> timeline, Uuid id);

    // --- Start-up repairs (once per launch, before any other writer exists) ---

    using IndexRepair = RecordingCatalogRepairs::IndexRepair;
    using RebuildProgress = RecordingCatalogRepairs::RebuildProgress;

    // Makes a damaged index again from the files of the Recordings folder, keeping what still decodes and what the
    // damaged bytes and earlier kept-aside copies tell (identifier, start, note); an unreadable index is left as it
    // is and the list comes from the files for the run. A missing index with recordings on disk is made again too.
    // Runs first of the repairs.
    Task<void> recoverIndex();
    // What recoverIndex() found and did; none when the index was sound.
    std::optional<IndexRepair> indexRepair() const;
    // Why the last change of the index could not be saved, for a person (Simplified Chinese); none after a save.
    std::optional<std::string> indexRefusal() const;
    // The same for the last transcript sidecar save.
    std::optional<std::string> sidecarRefusal() const;

    // Gives every entry without an end one; the duration of a session WAV comes from the audio it holds, whose header
    // is completed when a crash left it short. Such a session is owed its transcription, as a stopped one is. The
    // temporaries that sidecar saves, compressions, import copies and diagnostics writes a crash cut short left are
    // removed.
    Task<void> healStaleRecordings();
    // Drops the entries whose audio file is gone, but for those still owed a transcription: they stay, marked as
    // failed for want of audio, and that is logged once.
    Task<void> reconcileIndex();
    // Removes the sidecars of recordings that no entry has and no audio file of the Recordings folder belongs to;
    // does nothing unless every entry of the index is known, nor in a run whose start found the index damaged.
    Task<void> cleanupOrphanTranscripts();

    // --- Deletion ---

    // Removes the recording with its audio files (only those in the Recordings folder), sidecars, diagnostics runs
    // and runtime log lines, then its entry.
    Task<void> deleteRecording(Uuid id);
    // Empties the history: Recordings, Transcripts, Diagnostics and the runtime log go, an empty index stays.
    Task<void> deleteAll();

    // The newest diagnostics run folder that names the recording.
    Task<std::optional<std::filesystem::path>> diagnosticsRunURL(Uuid id);

    // --- Blocking forms (never from the main executor) ---

    // Creates Recordings, then Diagnostics, under the base; the first failure is returned.
    std::error_code prepareDirectoriesBlocking();
    bool upsertBlocking(const RecordingMetadata& record);
    bool updateExistingBlocking(const RecordingMetadata& record);
    // deleteRecording, waited for; true when the index was saved.
    bool deleteRecordingBlocking(const Uuid& id);
    // diagnosticsRunURL for a caller already off the main executor (the refinement).
    std::optional<std::filesystem::path> diagnosticsRunURLBlocking(const Uuid& id);
    RecordingTranscriptSaveOutcome saveRefinedSourceTranscriptBlocking(
        std::string_view sourceText, const std::optional<HistoryWordTimeline>& timeline, const Uuid& id);
    RecordingTranscriptSaveOutcome saveRefinedTranscriptBlocking(std::string_view sourceText,
                                                                 std::string_view bilingualText,
                                                                 const std::optional<HistoryWordTimeline>& timeline,
                                                                 const Uuid& id);

private:
    // Runs `work` on the queue and waits; already on the queue, runs it inline.
    template <class F>
    auto runBlocking(F work) -> std::invoke_result_t<F&>;

    // Posts "recordingCatalogDidChange" when the change saved the index or kept its record unlisted.
    void announce(const RecordingIndexStore::Change& change) const;
    void postCatalogDidChange() const;
    void postTranscriptDidUpdate(const Uuid& id) const;
    // Posts "recordingTranscriptDidUpdate" after a saved refinement; hands the outcome on.
    RecordingTranscriptSaveOutcome announce(RecordingTranscriptSaveOutcome outcome, const Uuid& id) const;

    Environment environment_;
    RecordingPaths paths_;
    SystemClock systemClock_;
    // Callers waiting in waitUntilQueuedWritten.
    std::atomic<int> quitsWaiting_ = 0;
    // Each used on the queue only (but for their refusals and the repair found, asked on any thread).
    RecordingIndexStore index_;
    RecordingSidecarStore sidecars_;
    RecordingDeletion deletion_;
    RecordingCatalogRepairs repairs_;
    // Last: closed and gone first, while everything its work uses is still there.
    SerialQueue queue_{"Lumenvale.RecordingCatalog.index"};
};

}  // namespace lumenvale
