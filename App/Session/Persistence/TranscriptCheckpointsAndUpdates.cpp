// The session store's side of persistence: the captions a save reads, the recording the pipeline made, and
// rewrites of a stopped session's saved transcripts.
#include <algorithm>

#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "Core/Runtime/TaskContext.hpp"

namespace lumenvale {

LiveTranscriptPersistence::Captions LiveTranscriptStore::Internals::transcriptCaptions() const {
    return {core_->committedSegments.get(), core_->liveLeadingSentences.get(), core_->softCaptionSegments.get(),
            recognition_->transcriptPartial(), core_->sharedWordEvents()};
}

LiveSessionTranscriptSnapshot LiveTranscriptStore::Internals::exportTranscriptSnapshot() const {
    return LiveTranscriptPersistence::snapshotOf(core_->committedSegments.get(), core_->liveLeadingSentences.get(),
                                                 core_->softCaptionSegments.get(), recognition_->transcriptPartial());
}

void LiveTranscriptStore::Internals::handleRecordingStarted(const RecordingMetadata& recording) {
    sequence_.check();
    const bool ownsSession = control_.pipelineBelongsToSession();
    if (auto deletion = persistence_.recordings().handleStarted(recording, store_.isListening.get() && ownsSession))
        track(std::move(*deletion));
}

void LiveTranscriptStore::Internals::checkpointTranscriptIfDue() {
    sequence_.check();
    if (!store_.isListening.get() || (checkpoint_.isValid() && !checkpoint_.isDone())) return;
    auto captions = transcriptCaptions();
    const auto shown = LiveTranscriptPersistence::shownFingerprint(captions);
    if (!persistence_.takeCheckpointIfDue(environment_.clock.monotonicNow(), shown)) return;
    auto save = [](LiveTranscriptPersistence& persistence, LiveTranscriptPersistence::Captions captions) -> Task<void> {
        (void)co_await persistence.saveSidecars(std::move(captions));
    };
    checkpoint_ = track(save(persistence_, std::move(captions)));
}

void LiveTranscriptStore::Internals::armTranscriptCheckpoint() {
    sequence_.check();
    if (!store_.isListening.get() || checkpointTimer_.isActive()) return;
    const double wait =
        std::max(checkpointSettleSeconds, persistence_.secondsUntilCheckpointDue(environment_.clock.monotonicNow()));
    checkpointTimer_ = environment_.timers.after(wait, [this] {
        // The last save still writing: looked at again once it may have ended.
        if (checkpoint_.isValid() && !checkpoint_.isDone()) {
            armTranscriptCheckpoint();
            return;
        }
        checkpointTranscriptIfDue();
    });
}

TaskHandle<void> LiveTranscriptStore::Internals::updatePersistedTranscriptIfStopped() {
    sequence_.check();
    // Once the stop saved this session's transcripts, what changes before it ends is written when it is idle.
    if (persistence_.deferChange(store_.sessionPhase.get())) return {};
    // Only a stopped session with a saved recording: while a stop drains, the last finished run and the last saved
    // recording still belong to an earlier session.
    const auto recordingID = persistence_.recordings().lastSavedID();
    if (store_.sessionPhase.get() != LiveSessionPhase::idle || !recordingID) return {};
    // Taken now: a session started before the task runs resets both.
    return track(runUpdatePersistedTranscript(*recordingID, exportTranscriptSnapshot()));
}

Task<void> LiveTranscriptStore::Internals::runUpdatePersistedTranscript(Uuid recordingID,
                                                                        LiveSessionTranscriptSnapshot snapshot) {
    const bool saved = co_await persistence_.updateSaved(recordingID, snapshot);
    if (isCancelled() || !saved) co_return;
    // A session started during the save has its own run by now.
    if (store_.sessionPhase.get() == LiveSessionPhase::idle) diagnostics_.bridge().updateFinishedSnapshot(snapshot);
}

}  // namespace lumenvale
