/*
 * Writes the session's captions into its recording's sidecars: at intervals while it listens, in a
 * full save through persist, and again when the transcript changes after the session has stopped.
 * A checkpoint runs from the timer through checkpointIfDue to saveSidecars; persist uses the same
 * saveSidecars, then schedules the refinement and releases the recording. Between beginStopSave
 * and endStopSave a change made while stopping is only noted, for the caller to write later.
 * Whatever a worker needs is copied on the calling side first, and cancellation is checked before
 * work goes on after an await.
 */
#include "App/Session/Persistence/LiveTranscriptPersistence.hpp"

#include <algorithm>
#include <filesystem>

#include "App/Preferences/AppSettings.hpp"
#include "App/Recordings/HistoryWordTimeline.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Translation/SessionTranscriptBuilder.hpp"

namespace lumenvale {

LiveSessionTranscriptSnapshot LiveTranscriptPersistence::snapshotOf(const ChunkedList<CaptionSegment>& committed,
                                                                    const std::vector<CaptionSegment>& leading,
                                                                    const std::vector<CaptionSegment>& soft,
                                                                    const CaptionSegment& partial) {
    return LiveSessionTranscriptSnapshot::of(SessionTranscriptBuilder::sourceText(committed, leading, soft, partial),
                                             SessionTranscriptBuilder::bilingualText(committed, leading, soft, partial));
}

// The tracker is built from the member and not from the parameter, which has been moved from by
// then.
LiveTranscriptPersistence::LiveTranscriptPersistence(Environment environment, SessionWiring session)
    : environment_(std::move(environment)), session_(std::move(session)), recordings_(environment_.recordings) {}

// The timer's callback captures this, so it must not fire once the object is gone.
LiveTranscriptPersistence::~LiveTranscriptPersistence() { checkpointTimer_.cancel(); }

void LiveTranscriptPersistence::armCheckpoint() {
    // One timer at a time: calls made while one is pending change nothing, so this can be called
    // on every caption change.
    if (!session_.isListening() || checkpointTimer_.isActive()) return;
    // The longer of the two waits wins. With a settle time of 1 and 4 seconds left until the next
    // checkpoint it waits 4; with none left it still waits 1, which gathers a burst of changes
    // into one save.
    const double wait = std::max(checkpointSettleSeconds, secondsUntilCheckpointDue(session_.clock.monotonicNow()));
    checkpointTimer_ = session_.timers.after(wait, [this] {
        // The last save still writing: looked at again once it may have ended.
        if (checkpoint_.isValid() && !checkpoint_.isDone()) {
            armCheckpoint();
            return;
        }
        checkpointIfDue();
    });
}

// Hashes and saves the same copy of the captions, so the remembered fingerprint describes the text
// handed to the save. A checkpoint still being written blocks a new one, which keeps two from
// writing the same files at once.
void LiveTranscriptPersistence::checkpointIfDue() {
    if (!session_.isListening() || (checkpoint_.isValid() && !checkpoint_.isDone())) return;
    auto captions = session_.captions();
    const auto shown = shownFingerprint(captions);
    if (!takeCheckpointIfDue(session_.clock.monotonicNow(), shown)) return;
    checkpoint_ = session_.track(saveCheckpoint(std::move(captions)));
}

// Uses saveSidecars and not persist: the session goes on, so the recording must stay current and
// no refinement may be scheduled yet.
Task<void> LiveTranscriptPersistence::saveCheckpoint(Captions captions) {
    (void)co_await saveSidecars(std::move(captions));
}

// Gives an empty handle when there is nothing to write now, either because the change was deferred
// or because no stopped session has a saved recording.
TaskHandle<void> LiveTranscriptPersistence::updateSavedIfStopped() {
    const LiveSessionPhase phase = session_.phase();
    // Once the stop saved this session's transcripts, what changes before it ends is written when it is idle.
    if (deferChange(phase)) return {};
    // Only a stopped session with a saved recording: while a stop drains, the last finished run and the last saved
    // recording still belong to an earlier session.
    const auto recordingID = recordings_.lastSavedID();
    if (phase != LiveSessionPhase::idle || !recordingID) return {};
    // Taken now: a session started before the task runs resets both.
    return session_.track(runUpdateSaved(*recordingID, session_.snapshot()));
}

Task<void> LiveTranscriptPersistence::runUpdateSaved(Uuid recordingID, LiveSessionTranscriptSnapshot snapshot) {
    // Also true when the tracker wrote nothing because another writer had saved the recording; the
    // session's own run is then rewritten all the same.
    const bool saved = co_await updateSaved(recordingID, snapshot);
    if (isCancelled() || !saved) co_return;
    // A session started during the save has its own run by now.
    if (session_.phase() == LiveSessionPhase::idle) session_.rewriteSaved(snapshot);
}

// The result is that of the sidecar save alone; scheduling the refinement does not alter it. A
// cancelled call returns before the release and leaves the recording current.
Task<bool> LiveTranscriptPersistence::persist(Captions captions) {
    const bool saved = co_await saveSidecars(std::move(captions));
    if (isCancelled()) co_return false;
    co_await scheduleRefinementAfterSave(saved);
    if (isCancelled()) co_return false;
    // Only after the refinement step, which reads the current id and audio path: released earlier,
    // no request could be built. A failed save releases the recording too.
    recordings_.releaseCurrent();
    co_return saved;
}

Task<bool> LiveTranscriptPersistence::saveSidecars(Captions captions) {
    // Building the texts and the timeline of an hour takes tens of milliseconds, so a worker does it.
    struct Sidecars {
        LiveSessionTranscriptSnapshot snapshot;
        std::optional<HistoryWordTimeline> timeline;
    };
    // The start time and the option are read here, before the offload, so the worker sees only its
    // own copies and never the tracker or the settings.
    auto build = [startedAt = recordings_.currentStartedAt(),
                  optionID = environment_.settings.selectedRecognitionOptionID.get(),
                  captions = std::move(captions)] {
        return Sidecars{snapshotOf(captions.committed, captions.leading, captions.soft, captions.partial),
                        HistoryWordTimeline::build(startedAt, optionID, captions.committed.toVector(),
                                                   *captions.words)};
    };
    Sidecars sidecars = co_await offload(std::move(build));
    if (isCancelled()) co_return false;
    const bool saved = co_await recordings_.saveTranscripts(std::move(sidecars.snapshot.sourceText),
                                                            std::move(sidecars.snapshot.bilingualText),
                                                            std::move(sidecars.timeline));
    if (isCancelled()) co_return false;
    co_return saved;
}

// Gives a request only if the refinement is switched on, a recording with an audio path is
// current, the option is known to the catalog and the audio file exists. Any gap yields an empty
// result, not an error.
Task<std::optional<HistoryRefinementRequest>> LiveTranscriptPersistence::refinementRequest() {
    const auto& settings = environment_.settings;
    // The option and the id are taken before the first await, so they belong to the session that
    // asked. The translation backend and target are read at the end, as they stand once the file
    // check is done.
    const std::string optionID = settings.selectedRecognitionOptionID.get();
    const auto recordingID = recordings_.currentID();
    const auto audioPath = co_await recordings_.currentAudioPath();
    if (isCancelled()) co_return std::nullopt;
    if (!settings.recogniserHistoryRefinement.get() || !recordingID || !audioPath || audioPath->empty()) {
        co_return std::nullopt;
    }
    const auto option = ModelCatalog::recognitionOption(optionID);
    if (!option) co_return std::nullopt;
    // The error_code overload does not throw for a path that cannot be examined; it answers false,
    // so the file counts as missing.
    auto existsAt = [path = *audioPath] {
        std::error_code error;
        return std::filesystem::exists(path, error);
    };
    const bool audioExists = co_await offload(std::move(existsAt));
    if (isCancelled() || !audioExists) co_return std::nullopt;
    co_return HistoryRefinementRequest{*recordingID,
                                       *audioPath,
                                       optionID,
                                       option->engine.localeIdentifier,
                                       settings.translationBackend.get(),
                                       settings.translationTargetLanguage.get()};
}

// Follows the same conditions as scheduleRefinementAfterSave, as both build on refinementRequest,
// but records the request in the catalog where the other hands it to the scheduler.
Task<void> LiveTranscriptPersistence::markRefinementOwed(bool saved) {
    if (!saved) co_return;
    const auto request = co_await refinementRequest();
    if (isCancelled() || !request) co_return;
    // On disk before any step a kill can cut: the next start refines what this stop could not.
    (void)co_await environment_.recordings.catalog.setTranscription(request->recordingID,
                                                                    HistoryRefinementRequest::owed(*request));
}

Task<void> LiveTranscriptPersistence::scheduleRefinementAfterSave(bool saved) {
    if (!saved) {
        event("history.refine.schedule.skipped", {{"reason", "transcriptPersistFailed"}}, true);
        co_return;
    }
    auto request = co_await refinementRequest();
    if (isCancelled()) co_return;
    // An empty request is handed on as well, so the scheduler also hears of a save that needs no
    // refinement. After a failed save it is not called at all.
    if (environment_.scheduleRefinement) environment_.scheduleRefinement(std::move(request));
}

// Starts from the number of committed sentences and mixes in the uncommitted source texts in
// order. With 2 committed sentences and only a partial, the result is 2 * 1000003 = 2000006, xor
// the hash of the partial. Overflow simply wraps, the type being unsigned. Translations are not
// mixed in, so a new translation alone does not make a checkpoint due.
std::size_t LiveTranscriptPersistence::shownFingerprint(const Captions& captions) {
    // Committed sentences only grow; the uncommitted tail is a few sentences, cheap to hash each second.
    std::size_t fingerprint = captions.committed.size();
    const auto mix = [&](const CaptionSegment& segment) {
        fingerprint = fingerprint * 1'000'003u ^ std::hash<std::string>{}(segment.sourceText);
    };
    for (const auto& segment : captions.leading) mix(segment);
    for (const auto& segment : captions.soft) mix(segment);
    mix(captions.partial);
    return fingerprint;
}

// Answers whether to save now and, if so, records the time and the fingerprint in the same step; a
// refusal changes neither. The first checkpoint has no interval to wait for. If checkpointSeconds
// were 30 and the last one was taken at 100, then 129 is refused and 130 accepted.
bool LiveTranscriptPersistence::takeCheckpointIfDue(double now, std::size_t shown) {
    if (!recordings_.hasCurrentRecording() || shown == checkpointedShown_) return false;
    if (lastCheckpointAt_ && now - *lastCheckpointAt_ < checkpointSeconds) return false;
    lastCheckpointAt_ = now;
    checkpointedShown_ = shown;
    return true;
}

double LiveTranscriptPersistence::secondsUntilCheckpointDue(double now) const {
    // Mirrors the interval test in takeCheckpointIfDue: with the same numbers, 112 gives 18, and
    // 140 gives 0 and not -10.
    return lastCheckpointAt_ ? std::max(0.0, *lastCheckpointAt_ + checkpointSeconds - now) : 0.0;
}

void LiveTranscriptPersistence::resetCheckpoints() {
    lastCheckpointAt_.reset();
    // The fingerprint of empty captions and not a plain zero, so a session that has shown nothing
    // yet counts as unchanged and writes no checkpoint.
    checkpointedShown_ = LiveTranscriptPersistence::shownFingerprint({});
}

// Opens the span in which deferChange holds changes back. The note is cleared because only changes
// from here on matter to endStopSave.
void LiveTranscriptPersistence::beginStopSave() {
    stopSavedTranscripts_ = true;
    transcriptChangedAfterStopSave_ = false;
}

bool LiveTranscriptPersistence::endStopSave() {
    stopSavedTranscripts_ = false;
    // The exchange reads and clears the note at once, so a change is reported to one caller and
    // does not carry over into the next stop.
    return std::exchange(transcriptChangedAfterStopSave_, false);
}

// True tells the caller to write nothing now. Several changes in the span leave a single note,
// which is enough because the later write takes a fresh snapshot.
bool LiveTranscriptPersistence::deferChange(LiveSessionPhase phase) {
    if (phase != LiveSessionPhase::stopping || !stopSavedTranscripts_) return false;
    transcriptChangedAfterStopSave_ = true;
    return true;
}

Task<bool> LiveTranscriptPersistence::updateSaved(Uuid recordingID, LiveSessionTranscriptSnapshot snapshot) {
    const bool saved = co_await recordings_.updateSavedTranscripts(recordingID, snapshot.sourceText,
                                                                   snapshot.bilingualText);
    // Checked before the event, so a cancelled update is not logged as a failed save.
    if (isCancelled()) co_return false;
    if (!saved) event("recording.transcript.updateSnapshot.skipped", {{"reason", "transcriptPersistFailed"}}, true);
    co_return saved;
}

void LiveTranscriptPersistence::event(std::string_view name, const nlohmann::json& fields, bool important,
                                      std::source_location site) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, site);
}

}  // namespace lumenvale
