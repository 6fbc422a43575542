// The session store's side of a stop: the visible state as the stop begins, and the ordered finalisation of the
// stopped session once its pipeline drained.
#include <utility>

#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Persistence/LiveTranscriptPersistencePresentationState.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Offload.hpp"
#include "Core/Runtime/TaskContext.hpp"

namespace lumenvale {

using LifecyclePhase = RunLifecycleObservation::Phase;

void LiveTranscriptStore::Internals::stopListening(const LiveSessionControlTrigger& trigger) {
    sequence_.check();
    control_.stop(trigger);
}

nlohmann::json LiveTranscriptStore::Internals::stopRequestFields() const {
    return {
        {"committedSegments", core_->committedSegments.get().size()},
        {"liveLeadingSentences", core_->liveLeadingSentences.get().size()},
        {"hasPartial", !core_->currentPartial.get().sourceText.empty()},
        {"pendingTranslations", translation_->hasPending()},
    };
}

void LiveTranscriptStore::Internals::enterStopping() {
    inactivity_.disarm();
    core_->cancelPendingPartial();
    durationClock_.stop();
    resyncVisibleSourceTextFlag();
}

Task<void> LiveTranscriptStore::Internals::finalizeStoppedSession() {
    const auto now = [this] { return environment_.clock.wallNow(); };
    const double startedAt = now();
    const auto startFields = control_.withStopTriggerFields({
        {"committedSegments", core_->committedSegments.get().size()},
        {"liveLeadingSentences", core_->liveLeadingSentences.get().size()},
        {"hasPartial", !core_->currentPartial.get().sourceText.empty()},
    });
    event("listen.stop.finalize.start", startFields, true);
    lifecycle("listen.stop.finalize", LifecyclePhase::start, std::nullopt, startFields);

    // Seal.
    const double sealStartedAt = now();
    sealLiveIntoCommittedForStop();
    updateLiveHistoryTextIfNeeded(true);
    const auto committedCount = core_->committedSegments.get().size();
    lifecycle("listen.stop.seal", LifecyclePhase::finish, now() - sealStartedAt,
              {{"committedSegments", committedCount}, {"pendingTranslations", translation_->hasPending()}});
    event("listen.stop.seal.done",
          {{"elapsedMS", elapsedMS(sealStartedAt)},
           {"committedSegments", committedCount},
           {"pendingTranslations", translation_->hasPending()}},
          false);

    const double drainStartedAt = now();
    const double drainTimeout = environment_.settings.translationDrainTimeoutSeconds.get();
    lifecycle("listen.stop.translationDrain", LifecyclePhase::start, std::nullopt,
              {{"timeoutSeconds", drainTimeout}, {"pendingTranslations", translation_->hasPending()}});
    const bool drained = co_await translation_->drainBeforeSave(drainTimeout);
    if (isCancelled()) co_return;
    const nlohmann::json drainFields = {{"completed", drained},
                                        {"pendingTranslations", translation_->hasPending()},
                                        {"isCommittedTranslating", translation_->runtime().hasCommittedTask()}};
    lifecycle("listen.stop.translationDrain", LifecyclePhase::finish, now() - drainStartedAt, drainFields);
    auto drainEvent = drainFields;
    drainEvent["elapsedMS"] = elapsedMS(drainStartedAt);
    event("listen.stop.translationDrain.done", drainEvent, false);
    if (!drained) translation_->savedWithUnfinished();
    refreshCaptionDisplay(drained ? "listen.stop.translationDrain.complete" : "listen.stop.translationDrain.degraded");

    co_await recordLiveCaptionStopSnapshot("listen.stop.afterTranslationDrain", drained);
    if (isCancelled()) co_return;

    // The transcripts are saved before the audio is compressed: a transcode takes seconds per hour of audio, and a
    // crash meanwhile must not lose the text of a recording whose WAV survives.
    const double persistStartedAt = now();
    lifecycle("listen.stop.persist", LifecyclePhase::start, std::nullopt);
    // The save reads the captions before its first await: a later change is written again at idle. A checkpoint
    // still building its texts must not land after this save with fewer words.
    checkpoint_.cancel();
    persistence_.beginStopSave();
    const bool saved = co_await persistence_.saveSidecars(transcriptCaptions());
    if (isCancelled()) co_return;
    lifecycle("listen.stop.persist", LifecyclePhase::finish, now() - persistStartedAt,
              {{"transcriptPersisted", saved}});
    event("listen.stop.persist.done", {{"elapsedMS", elapsedMS(persistStartedAt)}, {"transcriptPersisted", saved}},
          false);

    co_await compressStoppedRecordingIfNeeded();
    if (isCancelled()) co_return;

    const double diagnosticsStartedAt = now();
    lifecycle("listen.stop.diagnostics", LifecyclePhase::start, std::nullopt);
    co_await finishDiagnosticsSnapshot();
    if (isCancelled()) co_return;
    lifecycle("listen.stop.diagnostics", LifecyclePhase::finish, now() - diagnosticsStartedAt);
    event("listen.stop.diagnostics.done", {{"elapsedMS", elapsedMS(diagnosticsStartedAt)}}, false);

    // The refinement reads the audio as it is after the compression.
    co_await persistence_.scheduleRefinementAfterSave(saved);
    if (isCancelled()) co_return;
    // From here a stop between sessions no longer finds the recording.
    persistence_.recordings().releaseCurrent();

    const double cleanupStartedAt = now();
    lifecycle("listen.stop.cleanup", LifecyclePhase::start, std::nullopt);
    bigCleanup();
    lifecycle("listen.stop.cleanup", LifecyclePhase::finish, now() - cleanupStartedAt);
    event("listen.stop.cleanup.done", {{"elapsedMS", elapsedMS(cleanupStartedAt)}}, false);

    control_.enterIdle();
    if (persistence_.endStopSave()) updatePersistedTranscriptIfStopped();
    std::string status = store_.statusMessage.get();
    const bool failurePresented = LiveTranscriptPersistencePresentationState::apply(
        saved, status, saved ? std::nullopt : environment_.recordingCatalog.sidecarRefusal());
    if (failurePresented) store_.statusMessage.set(std::move(status));
    resyncVisibleSourceTextFlag();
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

    const std::string outcome = drained && saved ? "complete" : "degraded";
    auto doneFields = control_.withStopTriggerFields(
        {{"pendingStartAfterStop", control_.hasPendingStart()}, {"outcome", outcome}, {"transcriptPersisted", saved}});
    lifecycle("listen.stop.finalize", LifecyclePhase::finish, now() - startedAt, doneFields);
    doneFields["elapsedMS"] = elapsedMS(startedAt);
    event("listen.stop.finalize.done", doneFields, true);
    recorder().closeLifecycle();
    startIdleMemorySentinel("listen.stop.finalize.done");
    control_.stopFinished();
    // Last, so the memory the session and its run held is free by then: handing it back holds the allocator's
    // locks for tens of milliseconds after a long session, which a turn of the stop would wait for.
    if (environment_.releaseIdleResources) environment_.releaseIdleResources();
}

bool LiveTranscriptStore::Internals::sealLiveIntoCommittedForStop() {
    recognition_->withdrawErrorLine();
    const auto sealed = core_->sealLiveIntoHistory(environment_.clock.wallNow());
    if (sealed.empty()) return false;
    translation_->kick();
    return true;
}

void LiveTranscriptStore::Internals::bigCleanup() {
    translation_->sessionStopped();
    core_->clearDebugEvents();
    core_->resetCounters();
}

void LiveTranscriptStore::Internals::lifecycle(std::string_view name, RunLifecycleObservation::Phase phase,
                                               std::optional<double> elapsedSeconds, const nlohmann::json& fields) {
    recorder().recordLifecycle(std::string(name), phase, elapsedSeconds, diagnosticsFieldMap(fields));
}

}  // namespace lumenvale
