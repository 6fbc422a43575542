/*
 * Remembers which recording the session is writing and which it saved last, and carries out the
 * sidecar writes for them. handleStarted fills in the current recording, saveTranscripts makes it
 * the last saved one too, and updateSavedTranscripts rewrites a saved one unless the constructor's
 * observer has noted a save by another writer. The set of ids behind that check is shared across
 * threads and has its own mutex. The coroutines settle which id they work on before their first
 * await and ask isCancelled before they post or change anything afterwards.
 */
#include "App/Session/Persistence/LiveRecordingTracker.hpp"

#include <any>

#include "App/Recordings/RecordingNotificationNames.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale {

namespace {

// Set while this thread posts a tracker's own save, so the tracker's observer can tell it from another writer's.
thread_local bool liveRecordingTrackerPostingOwnSave = false;

}  // namespace

// The observer holds the shared id set and not the tracker, so a notification arriving on another
// thread never reaches the tracker's unguarded members.
LiveRecordingTracker::LiveRecordingTracker(Environment environment) : environment_(std::move(environment)) {
    savedElsewhereObserver_ = environment_.notifications.addObserver(
        std::string(recordingTranscriptDidUpdate), [saved = savedElsewhere_](const std::any& payload) {
            // This works because the flag is per thread and the post is expected to reach the
            // observer on the posting thread, before postTranscriptDidUpdate lowers the flag
            // again.
            if (liveRecordingTrackerPostingOwnSave) return;
            const auto* id = std::any_cast<Uuid>(&payload);
            // The pointer form of any_cast gives null for a payload of another type where the
            // reference form would throw, so such a post is ignored.
            if (id == nullptr) return;
            std::lock_guard lock(saved->mutex);
            saved->ids.insert(*id);
        });
}

// Ids are only ever added to the set, and reset leaves it alone: once true for a recording, the
// answer stays true as long as the tracker lives.
bool LiveRecordingTracker::wasSavedElsewhere(const Uuid& id) const {
    std::lock_guard lock(savedElsewhere_->mutex);
    return savedElsewhere_->ids.contains(id);
}

void LiveRecordingTracker::postTranscriptDidUpdate(const Uuid& id) const {
    liveRecordingTrackerPostingOwnSave = true;
    environment_.notifications.post(std::string(recordingTranscriptDidUpdate), id);
    liveRecordingTrackerPostingOwnSave = false;
}

void LiveRecordingTracker::reset() {
    currentID_.reset();
    lastSavedID_.reset();
    currentStartedAt_.reset();
    currentFilePath_.reset();
}

void LiveRecordingTracker::releaseCurrent() {
    currentID_.reset();
    currentStartedAt_.reset();
    currentFilePath_.reset();
}

// Both ids are tested because one recording can be both: from saveTranscripts until releaseCurrent
// they are equal.
void LiveRecordingTracker::forget(const Uuid& id) {
    if (currentID_ == id) releaseCurrent();
    if (lastSavedID_ == id) lastSavedID_.reset();
}

std::optional<Task<void>> LiveRecordingTracker::handleStarted(const RecordingMetadata& recording, bool isListening) {
    if (isListening) {
        currentID_ = recording.id;
        currentStartedAt_ = recording.startedAt;
        currentFilePath_ = recording.filePath;
        // From here on a translation change can no longer be aimed at the earlier session's
        // recording. The branch for a session that is not listening keeps the last saved id.
        lastSavedID_.reset();
        return std::nullopt;
    }
    releaseCurrent();
    return environment_.catalog.deleteRecording(recording.id);
}

Task<void> LiveRecordingTracker::discardCurrentRecordingIfAny() {
    // Copied first, because releaseCurrent empties currentID_ and the delete still needs it.
    const auto discarded = currentID_;
    releaseCurrent();
    lastSavedID_.reset();
    if (discarded) co_await environment_.catalog.deleteRecording(*discarded);
}

Task<bool> LiveRecordingTracker::saveTranscripts(std::string sourceText, std::string bilingualText,
                                                 std::optional<HistoryWordTimeline> wordTimeline) {
    if (!currentID_) co_return true;
    // A copy, so all three sidecars go to the same recording even if currentID_ changes during an
    // await.
    const Uuid id = *currentID_;
    // Set before the saves: a save that fails still leaves later updates aimed at this recording.
    lastSavedID_ = id;

    // The catalog outlives every task; the tracker is not touched again once its owner cancelled the task.
    RecordingCatalog& catalog = environment_.catalog;
    // Each result is kept in its own variable and combined later: joining the calls with && would
    // skip the remaining saves after the first failure.
    const bool sourceSaved = co_await catalog.saveTranscript(std::move(sourceText), id);
    const bool bilingualSaved = co_await catalog.saveBilingualTranscript(std::move(bilingualText), id);
    const bool timelineSaved = co_await catalog.saveWordTimeline(std::move(wordTimeline), id);
    // A cancelled save answers false and posts nothing, even if all three files were written.
    if (isCancelled()) co_return false;
    const bool allSaved = sourceSaved && bilingualSaved && timelineSaved;
    if (allSaved) {
        postTranscriptDidUpdate(id);
    } else {
        event("recording.transcript.persist.degraded", {{"recordingID", id.uuidString()},
                                                        {"sourceSaved", sourceSaved},
                                                        {"bilingualSaved", bilingualSaved},
                                                        {"timelineSaved", timelineSaved}});
    }
    co_return allSaved;
}

Task<bool> LiveRecordingTracker::updateSavedTranscripts(Uuid id, std::string sourceText, std::string bilingualText) {
    if (wasSavedElsewhere(id)) {
        event("recording.transcript.update.skipped", {{"recordingID", id.uuidString()}, {"reason", "savedElsewhere"}});
        co_return true;
    }
    RecordingCatalog& catalog = environment_.catalog;
    const bool sourceSaved = co_await catalog.saveTranscript(std::move(sourceText), id);
    // An empty bilingual text would delete the saved one: results cleared for a new backend or target are not
    // lost translations, and a target that cannot be translated would otherwise cost them for good.
    bool bilingualSaved = true;
    // A skipped write counts as saved through the initial true, so with an empty bilingual text
    // the source alone decides the result and the post.
    if (!bilingualText.empty()) bilingualSaved = co_await catalog.saveBilingualTranscript(std::move(bilingualText), id);
    if (isCancelled()) co_return false;
    if (sourceSaved && bilingualSaved) {
        postTranscriptDidUpdate(id);
        co_return true;
    }
    event("recording.transcript.update.degraded",
          {{"recordingID", id.uuidString()}, {"sourceSaved", sourceSaved}, {"bilingualSaved", bilingualSaved}});
    co_return false;
}

Task<std::optional<RecordingMetadata>> LiveRecordingTracker::currentRecordingMetadata() {
    if (!currentID_) co_return std::nullopt;
    const Uuid id = *currentID_;
    // Loads the index and searches it by id. An id without an entry gives the same empty answer as
    // having no current recording.
    const auto entries = co_await environment_.catalog.load();
    for (const auto& entry : entries) {
        if (entry.id == id) co_return entry;
    }
    co_return std::nullopt;
}

Task<std::optional<std::string>> LiveRecordingTracker::currentAudioPath() {
    auto entry = co_await currentRecordingMetadata();
    if (!entry) co_return std::nullopt;
    // A task whose owner was cancelled leaves the tracker alone.
    if (!isCancelled() && currentID_ == entry->id) currentFilePath_ = entry->filePath;
    // The path is returned even if the recording is no longer current. The move has to come last,
    // as it empties the entry that the line above copies from.
    co_return std::move(entry->filePath);
}

void LiveRecordingTracker::event(std::string_view name, const nlohmann::json& fields, std::source_location site) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, true, site);
}

}  // namespace lumenvale
