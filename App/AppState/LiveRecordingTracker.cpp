/*
 * Ties a live session to the recording being made and writes its transcripts into the catalog. Two
 * ids steer this: currentID_ names the recording in progress, and lastSavedID_ the one that later
 * transcript corrections go to. handleStarted sets the first and saveTranscripts copies it into
 * the second, which outlives releaseCurrent. The coroutines copy the id they need before they
 * first suspend, because the tracker's state can change while the catalog works.
 */
#include "App/AppState/LiveRecordingTracker.hpp"

#include "App/History/RecordingNotificationNames.hpp"
#include "Core/Runtime/TaskContext.hpp"

namespace lumenvale {

void LiveRecordingTracker::reset() {
    currentID_.reset();
    lastSavedID_.reset();
    currentStartedAt_.reset();
    currentFilePath_.reset();
}

// Leaves lastSavedID_ alone, so updateLastSavedTranscripts still reaches the finished recording,
// while saveTranscripts finds nothing current and does nothing.
void LiveRecordingTracker::releaseCurrent() {
    currentID_.reset();
    currentStartedAt_.reset();
    currentFilePath_.reset();
}

// Adopts the recording if the session is still listening. Otherwise the returned task is its
// deletion from the catalog, which the caller has to see through; an empty result means nothing is
// left to do.
std::optional<Task<void>> LiveRecordingTracker::handleStarted(const RecordingMetadata& recording, bool isListening) {
    if (isListening) {
        currentID_ = recording.id;
        currentStartedAt_ = recording.startedAt;
        currentFilePath_ = recording.filePath;
        // Until the new recording is first saved, updates have no target. With the old id kept,
        // they would land in the previous recording.
        lastSavedID_.reset();
        return std::nullopt;
    }
    releaseCurrent();
    return environment_.catalog.deleteRecording(recording.id);
}

Task<void> LiveRecordingTracker::discardCurrentRecordingIfAny() {
    // The id is copied first because releaseCurrent clears it. All state is cleared before the
    // suspension, so a recording that starts during the deletion is not wiped afterwards.
    const auto discarded = currentID_;
    releaseCurrent();
    lastSavedID_.reset();
    if (discarded) co_await environment_.catalog.deleteRecording(*discarded);
}

Task<bool> LiveRecordingTracker::saveTranscripts(std::string sourceText, std::string bilingualText,
                                                 std::optional<HistoryWordTimeline> wordTimeline) {
    // Having no current recording counts as success, since nothing was lost.
    if (!currentID_) co_return true;
    const Uuid id = *currentID_;
    // Set before the saves: a save that fails still leaves later updates aimed at this recording.
    lastSavedID_ = id;

    // The catalog outlives every task; the tracker is not touched again once its owner cancelled the task.
    RecordingCatalog& catalog = environment_.catalog;
    // The saves run one after another and a failed one does not stop the rest, so as much as
    // possible is kept and the event can tell which part failed.
    const bool sourceSaved = co_await catalog.saveTranscript(std::move(sourceText), id);
    const bool bilingualSaved = co_await catalog.saveBilingualTranscript(std::move(bilingualText), id);
    const bool timelineSaved = co_await catalog.saveWordTimeline(std::move(wordTimeline), id);
    // Cancellation gives false even if all three saves succeeded, and neither a notification nor
    // an event goes out.
    if (isCancelled()) co_return false;
    const bool allSaved = sourceSaved && bilingualSaved && timelineSaved;
    if (allSaved) {
        environment_.notifications.post(std::string(recordingTranscriptDidUpdate), id);
    } else {
        event("recording.transcript.persist.degraded", {{"recordingID", id.uuidString()},
                                                        {"sourceSaved", sourceSaved},
                                                        {"bilingualSaved", bilingualSaved},
                                                        {"timelineSaved", timelineSaved}});
    }
    co_return allSaved;
}

// Rewrites both texts of the last saved recording, but not its word timeline. Works after
// releaseCurrent too, and returns true when nothing has been saved yet.
Task<bool> LiveRecordingTracker::updateLastSavedTranscripts(std::string sourceText, std::string bilingualText) {
    if (!lastSavedID_) co_return true;
    const Uuid id = *lastSavedID_;
    RecordingCatalog& catalog = environment_.catalog;
    const bool sourceSaved = co_await catalog.saveTranscript(std::move(sourceText), id);
    const bool bilingualSaved = co_await catalog.saveBilingualTranscript(std::move(bilingualText), id);
    if (isCancelled()) co_return false;
    if (sourceSaved && bilingualSaved) {
        environment_.notifications.post(std::string(recordingTranscriptDidUpdate), id);
        co_return true;
    }
    event("recording.transcript.update.degraded",
          {{"recordingID", id.uuidString()}, {"sourceSaved", sourceSaved}, {"bilingualSaved", bilingualSaved}});
    co_return false;
}

// Loads the catalog's entries and searches them for the id that was current at the call. Gives
// nothing if the catalog no longer holds that entry.
Task<std::optional<RecordingMetadata>> LiveRecordingTracker::currentRecordingMetadata() {
    if (!currentID_) co_return std::nullopt;
    const Uuid id = *currentID_;
    const auto entries = co_await environment_.catalog.load();
    for (const auto& entry : entries) {
        if (entry.id == id) co_return entry;
    }
    co_return std::nullopt;
}

// Remembers the path only if the same recording is still current after the load; otherwise a newer
// recording would get the older one's file. The caller receives the path in either case.
Task<std::optional<std::string>> LiveRecordingTracker::currentAudioPath() {
    auto entry = co_await currentRecordingMetadata();
    if (!entry) co_return std::nullopt;
    // A task whose owner was cancelled leaves the tracker alone.
    if (!isCancelled() && currentID_ == entry->id) currentFilePath_ = entry->filePath;
    co_return std::move(entry->filePath);
}

void LiveRecordingTracker::event(std::string_view name, const nlohmann::json& fields) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, true, std::source_location::current());
}

}  // namespace lumenvale
