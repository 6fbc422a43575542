#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <source_location>
#include <string>

#include "App/Recordings/HistoryWordTimeline.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingMetadata.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Which catalog recording belongs to the running session, and which one was saved last so that later translation
// changes can rewrite its transcripts. Every file step goes through the catalog's tasks; the identifiers change on
// the main executor before the first await, so a caller that does not wait sees them settled. A task whose caller
// was cancelled does not touch the tracker after its awaits. Main executor only.
class LiveRecordingTracker {
public:
    struct Environment {
        RecordingCatalog& catalog;
        NotificationCenter& notifications;
        RuntimeEventSink runtimeEvent;
    };

    explicit LiveRecordingTracker(Environment environment);
    LiveRecordingTracker(const LiveRecordingTracker&) = delete;
    LiveRecordingTracker& operator=(const LiveRecordingTracker&) = delete;

    bool hasCurrentRecording() const { return currentID_.has_value(); }
    const std::optional<Uuid>& currentID() const { return currentID_; }
    const std::optional<Uuid>& lastSavedID() const { return lastSavedID_; }
    const std::optional<double>& currentStartedAt() const { return currentStartedAt_; }
    // The current recording's audio file as last seen (reported, or read from the index), without a read.
    const std::optional<std::string>& currentFilePath() const { return currentFilePath_; }

    // A new session: forgets all three.
    void reset();
    // The recorder made a recording. A listening session keeps it as current at once; one that stopped listening
    // first forgets it at once and gets it deleted again by the returned task.
    std::optional<Task<void>> handleStarted(const RecordingMetadata& recording, bool isListening);
    // A failed or discarded start: the current recording is deleted; nothing is remembered afterwards.
    Task<void> discardCurrentRecordingIfAny();
    // The session is done with its recording: it is no longer current (the last saved one stays).
    void releaseCurrent();
    // The recording is gone (deleted for holding no audio): neither current nor last saved any more, so nothing is
    // written for it.
    void forget(const Uuid& id);
    // Saves the three sidecars of the current recording, each attempted; it becomes the last saved one whatever
    // the results and stays current until released. True when all three were saved, or when there is no current recording. All saved posts
    // "recordingTranscriptDidUpdate"; otherwise "recording.transcript.persist.degraded" is logged.
    Task<bool> saveTranscripts(std::string sourceText, std::string bilingualText,
                               std::optional<HistoryWordTimeline> wordTimeline);
    // Rewrites the two text sidecars of a saved recording, normally the last saved one (an empty bilingual text
    // leaves that one alone); true when both were saved. Once another writer (the refinement) saved that
    // recording's transcripts they are the better ones: nothing is written, and the answer is true.
    Task<bool> updateSavedTranscripts(Uuid id, std::string sourceText, std::string bilingualText);
    // The current recording's index entry, read through the catalog, which skips damaged entries.
    Task<std::optional<RecordingMetadata>> currentRecordingMetadata();
    Task<std::optional<std::string>> currentAudioPath();

    // Some writer other than this tracker saved the recording's transcripts since it was saved here.
    bool wasSavedElsewhere(const Uuid& id) const;

private:
    // Written by the catalog's notification on whichever thread saved.
    struct SavedElsewhere {
        mutable std::mutex mutex;
        std::set<Uuid> ids;
    };

    // Important; reported from the caller's line.
    void event(std::string_view name, const nlohmann::json& fields,
               std::source_location site = std::source_location::current()) const;
    void postTranscriptDidUpdate(const Uuid& id) const;

    Environment environment_;
    std::shared_ptr<SavedElsewhere> savedElsewhere_ = std::make_shared<SavedElsewhere>();
    Subscription savedElsewhereObserver_;
    std::optional<Uuid> currentID_;
    std::optional<Uuid> lastSavedID_;
    std::optional<double> currentStartedAt_;
    std::optional<std::string> currentFilePath_;
};

}  // namespace lumenvale
