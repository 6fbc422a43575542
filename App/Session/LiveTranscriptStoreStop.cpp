// The session store's stop: the request, the stop task and the ordered finalisation of the stopped session.
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "App/Session/LiveSessionTranslation.hpp"
#include "App/Session/LiveTranscriptPersistencePresentationState.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Runtime/AwaitCompletion.hpp"
#include "Core/Runtime/CancellationError.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Offload.hpp"
#include "Core/Runtime/TaskContext.hpp"

namespace lumenvale {

using LifecyclePhase = RunLifecycleObservation::Phase;

void LiveTranscriptStore::stopListening(const LiveSessionControlTrigger& trigger) {
    sequence_.check();
    const bool hasRecording = persistence_.recordings().hasCurrentRecording();
    const auto phaseBefore = sessionPhase.get();
    const auto transition = requestStopTransition();
    if (!transition) return;
    const double requestedAt = environment_.clock.wallNow();
    currentStopTrigger_ = trigger;

    const auto fields = trigger.mergedInto({
        {"phase", std::string(toString(phaseBefore))},
        {"hasRecording", hasRecording},
        {"committedSegments", core_->committedSegments.get().size()},
        {"liveLeadingSentences", core_->liveLeadingSentences.get().size()},
        {"hasPartial", !core_->currentPartial.get().sourceText.empty()},
        {"pendingTranslations", translation_->hasPending()},
    });
    event("listen.stop.requested", fields, true);
    lifecycle("listen.stop.requested", LifecyclePhase::instant, std::nullopt, fields);

    applySessionTransition(transition);
    inactivity_.disarm();
    core_->cancelPendingPartial();
    durationClock_.stop();
    resyncVisibleSourceTextFlag();
    stopTask_ = track(runStopTask(requestedAt));
}

Task<void> LiveTranscriptStore::runStopTask(double requestedAt) {
    event("listen.stop.engineDrain.start", nlohmann::json::object(), false);
    lifecycle("listen.stop.engineDrain", LifecyclePhase::start, std::nullopt);
    const double drainStartedAt = environment_.clock.wallNow();
    // A pipeline still coming up for a start this stop overtook is drained once that start returned, but a start
    // that does not return in the drain's time is left behind: its generation is over, and the stop goes on.
    if (pipelineStarting_ && lastStartTask_.isValid() && !lastStartTask_.isDone()) {
        const double timeout = environment_.settings.translationDrainTimeoutSeconds.get();
        const bool returned = co_await waitForStartToReturn(timeout);
        if (isCancelled()) co_return;
        if (!returned) event("listen.stop.startAbandoned", {{"timeoutSeconds", timeout}}, true);
    }
    co_await liveTranscriber_->finishDrainingAndStop();
    if (isCancelled()) co_return;
    lifecycle("listen.stop.engineDrain", LifecyclePhase::finish, environment_.clock.wallNow() - drainStartedAt);
    event("listen.stop.engineDrain.done", {{"elapsedMS", elapsedMS(drainStartedAt)}}, false);

    co_await finalizeStoppedSession();
    if (isCancelled()) co_return;
    event("listen.stop.task.done", {{"elapsedMS", elapsedMS(requestedAt)}}, false);
    stopTask_ = {};
}

Task<void> LiveTranscriptStore::finalizeStoppedSession() {
    const auto now = [this] { return environment_.clock.wallNow(); };
    const double startedAt = now();
    const auto startFields = withStopTriggerFields({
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
    // The save reads the captions before its first await: a later change is written again at idle.
    persistence_.beginStopSave();
    const bool saved = co_await persistence_.saveSidecars(transcriptCaptions());
    if (isCancelled()) co_return;
    lifecycle("listen.stop.persist", LifecyclePhase::finish, now() - persistStartedAt, {{"transcriptPersisted", saved}});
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

    enterIdleAfterStop();
    if (persistence_.endStopSave()) updatePersistedTranscriptIfStopped();
    std::string status = statusMessage.get();
    const bool failurePresented = LiveTranscriptPersistencePresentationState::apply(
        saved, status, saved ? std::nullopt : environment_.recordingCatalog.sidecarRefusal());
    if (failurePresented) statusMessage.set(std::move(status));
    resyncVisibleSourceTextFlag();
    refreshCaptionDisplay(failurePresented ? "listen.stop.transcriptPersist.failed" : "listen.stop.finished");
    // The recording is on disk whatever the list says; a list that could not take it is said, with why.
    std::optional<std::string> notListed;
    if (const auto refusal = environment_.recordingCatalog.indexRefusal()) {
        notListed = localized("录音已保存在磁盘上，但没能记入录音列表。") + *refusal;
        event("listen.stop.recordingNotListed", {{"message", *notListed}}, true);
    }
    // A failure must be seen whatever the caption area holds: the one that ended the session, then a failed save.
    if (sessionFailure_ || failurePresented || notListed) {
        std::string failure = std::exchange(sessionFailure_, std::nullopt).value_or(std::string());
        if (failurePresented) failure += (failure.empty() ? "" : " ") + statusMessage.get();
        if (notListed) failure += (failure.empty() ? "" : " ") + *notListed;
        presentSessionFailure(failure);
    }

    const std::string outcome = drained && saved ? "complete" : "degraded";
    auto doneFields = withStopTriggerFields(
        {{"pendingStartAfterStop", pendingStartAfterStop_}, {"outcome", outcome}, {"transcriptPersisted", saved}});
    lifecycle("listen.stop.finalize", LifecyclePhase::finish, now() - startedAt, doneFields);
    doneFields["elapsedMS"] = elapsedMS(startedAt);
    event("listen.stop.finalize.done", doneFields, true);
    recorder().closeLifecycle();
    startIdleMemorySentinel("listen.stop.finalize.done");
    currentStopTrigger_.reset();
    if (pendingStartAfterStop_) {
        pendingStartAfterStop_ = false;
        startListening(LiveSessionControlTrigger::pendingRestart());
    }
    // Last, so the memory the session and its run held is free by then: handing it back holds the allocator's
    // locks for tens of milliseconds after a long session, which a turn of the stop would wait for.
    if (environment_.releaseIdleResources) environment_.releaseIdleResources();
}

namespace {

Task<void> signalWhenDone(TaskHandle<void> task, std::function<void()> done) {
    try {
        co_await task.value();
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
    }
    done();
}

}  // namespace

Task<bool> LiveTranscriptStore::waitForStartToReturn(double timeoutSeconds) {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    TimerHandle timer;
    TaskHandle<void> watcher;
    const auto stopWaiting = [&] {
        timer.cancel();
        watcher.cancel();
    };
    // Named first: GCC 12 destroys a lambda with owning captures twice when it is written inside co_await.
    std::function<void(std::function<void(bool)>)> begin = [&](std::function<void(bool)> deliver) {
        auto once = [answered, deliver = std::move(deliver)](bool value) {
            if (!answered->exchange(true)) deliver(value);
        };
        timer = environment_.timers.after(timeoutSeconds, [once] { once(false); });
        watcher = spawn(environment_.mainExecutor, signalWhenDone(lastStartTask_, [once] { once(true); }));
    };
    const bool returned = co_await awaitCompletion<bool>(std::move(begin), stopWaiting);
    stopWaiting();
    co_return returned;
}

bool LiveTranscriptStore::sealLiveIntoCommittedForStop() {
    withdrawErrorLine();
    const auto sealed = core_->sealLiveIntoHistory(environment_.clock.wallNow());
    if (sealed.empty()) return false;
    translation_->kick();
    return true;
}

void LiveTranscriptStore::bigCleanup() {
    translation_->sessionStopped();
    core_->clearDebugEvents();
    core_->resetCounters();
}

nlohmann::json LiveTranscriptStore::withStopTriggerFields(nlohmann::json fields) const {
    const auto& trigger = currentStopTrigger_ ? *currentStopTrigger_ : LiveSessionControlTrigger::programmatic();
    return trigger.mergedInto(std::move(fields));
}

void LiveTranscriptStore::lifecycle(std::string_view name, RunLifecycleObservation::Phase phase,
                                    std::optional<double> elapsedSeconds, const nlohmann::json& fields) {
    recorder().recordLifecycle(std::string(name), phase, elapsedSeconds, diagnosticsFieldMap(fields));
}

}  // namespace lumenvale
