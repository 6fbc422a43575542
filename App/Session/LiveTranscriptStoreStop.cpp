// The session store's side of a stop: the ordered finalisation of the stopped session once its pipeline drained.
#include <utility>

#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Persistence/LiveTranscriptPersistencePresentationState.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale {

using LifecyclePhase = RunLifecycleObservation::Phase;

Task<void> LiveTranscriptStore::Internals::finalizeStoppedSession() {
    const double startedAt = environment_.clock.wallNow();
    const auto startFields = control_.withStopTriggerFields({
        {"committedSegments", core_->committedSegments.get().size()},
        {"liveLeadingSentences", core_->liveLeadingSentences.get().size()},
        {"hasPartial", !core_->currentPartial.get().sourceText.empty()},
    });
    event("listen.stop.finalize.start", startFields, true);
    lifecycle("listen.stop.finalize", LifecyclePhase::start, std::nullopt, startFields);

    sealForStop();
    const bool drained = co_await drainTranslationsForStop();
    if (isCancelled()) co_return;
    co_await recordLiveCaptionStopSnapshot("listen.stop.afterTranslationDrain", drained);
    if (isCancelled()) co_return;
    // The transcripts are saved before the audio is compressed: a transcode takes seconds per hour of audio, and a
    // crash meanwhile must not lose the text of a recording whose WAV survives.
    const bool saved = co_await saveTranscriptsForStop();
    if (isCancelled()) co_return;
    co_await persistence_.markRefinementOwed(saved);
    if (isCancelled()) co_return;
    co_await compressStoppedRecordingIfNeeded();
    if (isCancelled()) co_return;
    co_await finishDiagnosticsForStop();
    if (isCancelled()) co_return;
    // The refinement reads the audio as it is after the compression.
    co_await persistence_.scheduleRefinementAfterSave(saved);
    if (isCancelled()) co_return;
    // From here a stop between sessions no longer finds the recording.
    persistence_.recordings().releaseCurrent();
    cleanUpAfterStop();
    control_.enterIdle();
    presentStopOutcome(saved);

    const std::string outcome = drained && saved ? "complete" : "degraded";
    auto doneFields = control_.withStopTriggerFields(
        {{"pendingStartAfterStop", control_.hasPendingStart()}, {"outcome", outcome}, {"transcriptPersisted", saved}});
    lifecycle("listen.stop.finalize", LifecyclePhase::finish, environment_.clock.wallNow() - startedAt, doneFields);
    doneFields["elapsedMS"] = elapsedMS(startedAt);
    event("listen.stop.finalize.done", doneFields, true);
    diagnostics_.recorder().closeLifecycle();
    diagnostics_.startIdleMemorySentinel("listen.stop.finalize.done");
    control_.stopFinished();
    // Last, so the memory the session and its run held is free by then: handing it back holds the allocator's
    // locks for tens of milliseconds after a long session, which a turn of the stop would wait for.
    if (environment_.releaseIdleResources) environment_.releaseIdleResources();
}

void LiveTranscriptStore::Internals::sealForStop() {
    const double startedAt = environment_.clock.wallNow();
    // The live text becomes committed segments, which the translation takes up.
    recognition_->withdrawErrorLine();
    if (!core_->sealLiveIntoHistory(environment_.clock.wallNow()).empty()) translation_->kick();
    recognition_->updateLiveHistoryTextIfNeeded(true);
    const auto committedCount = core_->committedSegments.get().size();
    lifecycle("listen.stop.seal", LifecyclePhase::finish, environment_.clock.wallNow() - startedAt,
              {{"committedSegments", committedCount}, {"pendingTranslations", translation_->hasPending()}});
    event("listen.stop.seal.done",
          {{"elapsedMS", elapsedMS(startedAt)},
           {"committedSegments", committedCount},
           {"pendingTranslations", translation_->hasPending()}},
          false);
}

Task<bool> LiveTranscriptStore::Internals::drainTranslationsForStop() {
    const double startedAt = environment_.clock.wallNow();
    const double drainTimeout = environment_.settings.translationDrainTimeoutSeconds.get();
    lifecycle("listen.stop.translationDrain", LifecyclePhase::start, std::nullopt,
              {{"timeoutSeconds", drainTimeout}, {"pendingTranslations", translation_->hasPending()}});
    const bool drained = co_await translation_->drainBeforeSave(drainTimeout);
    if (isCancelled()) co_return drained;
    const nlohmann::json drainFields = {{"completed", drained},
                                        {"pendingTranslations", translation_->hasPending()},
                                        {"isCommittedTranslating", translation_->runtime().hasCommittedTask()}};
    lifecycle("listen.stop.translationDrain", LifecyclePhase::finish, environment_.clock.wallNow() - startedAt,
              drainFields);
    auto drainEvent = drainFields;
    drainEvent["elapsedMS"] = elapsedMS(startedAt);
    event("listen.stop.translationDrain.done", drainEvent, false);
    if (!drained) translation_->savedWithUnfinished();
    refreshCaptionDisplay(drained ? "listen.stop.translationDrain.complete" : "listen.stop.translationDrain.degraded");
    co_return drained;
}

Task<bool> LiveTranscriptStore::Internals::saveTranscriptsForStop() {
    const double startedAt = environment_.clock.wallNow();
    lifecycle("listen.stop.persist", LifecyclePhase::start, std::nullopt);
    // The save reads the captions before its first await: a later change is written again at idle.
    persistence_.cancelCheckpoint();
    persistence_.beginStopSave();
    const bool saved = co_await persistence_.saveSidecars(transcriptCaptions());
    if (isCancelled()) co_return saved;
    lifecycle("listen.stop.persist", LifecyclePhase::finish, environment_.clock.wallNow() - startedAt,
              {{"transcriptPersisted", saved}});
    event("listen.stop.persist.done", {{"elapsedMS", elapsedMS(startedAt)}, {"transcriptPersisted", saved}}, false);
    co_return saved;
}

Task<void> LiveTranscriptStore::Internals::finishDiagnosticsForStop() {
    const double startedAt = environment_.clock.wallNow();
    lifecycle("listen.stop.diagnostics", LifecyclePhase::start, std::nullopt);
    co_await diagnostics_.finishSnapshot();
    if (isCancelled()) co_return;
    lifecycle("listen.stop.diagnostics", LifecyclePhase::finish, environment_.clock.wallNow() - startedAt);
    event("listen.stop.diagnostics.done", {{"elapsedMS", elapsedMS(startedAt)}}, false);
}

void LiveTranscriptStore::Internals::cleanUpAfterStop() {
    const double startedAt = environment_.clock.wallNow();
    lifecycle("listen.stop.cleanup", LifecyclePhase::start, std::nullopt);
    translation_->sessionStopped();
    core_->clearDebugEvents();
    core_->resetCounters();
    lifecycle("listen.stop.cleanup", LifecyclePhase::finish, environment_.clock.wallNow() - startedAt);
    event("listen.stop.cleanup.done", {{"elapsedMS", elapsedMS(startedAt)}}, false);
}

void LiveTranscriptStore::Internals::presentStopOutcome(bool saved) {
    if (persistence_.endStopSave()) persistence_.updateSavedIfStopped();
    std::string status = store_.statusMessage.get();
    const bool failurePresented = LiveTranscriptPersistencePresentationState::apply(
        saved, status, saved ? std::nullopt : environment_.recordingCatalog.sidecarRefusal());
    if (failurePresented) store_.statusMessage.set(std::move(status));
    recognition_->resyncVisibleSourceText();
    refreshCaptionDisplay(failurePresented ? "listen.stop.transcriptPersist.failed" : "listen.stop.finished");
    // The recording is on disk whatever the list says; a list that could not take it is said, with why.
    std::optional<std::string> notListed;
    if (const auto refusal = environment_.recordingCatalog.indexRefusal()) {
        notListed = localized("录音已保存在磁盘上，但没能记入录音列表。") + *refusal;
        event("listen.stop.recordingNotListed", {{"message", *notListed}}, true);
    }
    // A failure must be seen whatever the caption area holds: the one that ended the session, then a failed save.
    const auto sessionFailure = control_.takeSessionFailure();
    if (sessionFailure || failurePresented || notListed) {
        std::string failure = sessionFailure.value_or(std::string());
        if (failurePresented) failure += (failure.empty() ? "" : " ") + store_.statusMessage.get();
        if (notListed) failure += (failure.empty() ? "" : " ") + *notListed;
        presentSessionFailure(failure);
    }
}

void LiveTranscriptStore::Internals::lifecycle(std::string_view name, RunLifecycleObservation::Phase phase,
                                               std::optional<double> elapsedSeconds, const nlohmann::json& fields) {
    diagnostics_.recorder().recordLifecycle(std::string(name), phase, elapsedSeconds, diagnosticsFieldMap(fields));
}

}  // namespace lumenvale
