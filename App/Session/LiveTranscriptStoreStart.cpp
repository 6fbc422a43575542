// The start path of the session store: preparation, then permissions and the audio pipeline in a task.
#include <exception>

#include "App/Session/AudioSourceDisplayName.hpp"
#include "App/Session/LiveSessionTranslation.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Session/RecognitionPermissionGate.hpp"
#include "Core/Runtime/CancellationError.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/TaskContext.hpp"

namespace lumenvale {

namespace {

// An exception_ptr can only be examined by throwing it again. It must not be null, since
// rethrowing a null pointer is undefined; runStart() calls this only once a failure has been
// caught.
std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to read, so a general
        // message stands in.
        return localized("未知错误");
    }
}

}  // namespace

// Preparation runs right here, so the phase has left idle before this returns; permissions and the
// pipeline follow in a task. If preparation refuses, no task is made and the generation does not
// move.
void LiveTranscriptStore::startListening(const LiveSessionControlTrigger& trigger) {
    sequence_.check();
    const auto source = prepareForListeningStart(trigger);
    if (!source) return;
    // Taken after preparation, so the elapsed times logged for this start leave the preparation
    // out.
    const double startedAt = environment_.clock.wallNow();
    std::string optionID = environment_.settings.selectedRecognitionOptionID.get();
    event("listen.start.task", trigger.mergedInto({{"source", source->logName()}, {"optionID", optionID}}), true);

    // This start owns the session until a stop or a newer start takes it.
    const std::uint64_t generation = ++latestStartGeneration_;
    // The latest number only counts up, while the current one is emptied when the session loses
    // its owner, as failStart() does. If start 4 fails and start 5 follows, both numbers are 5,
    // and anything still running for 4 can tell that it no longer owns the session.
    currentStartGeneration_ = generation;
    // The old handle is passed as an argument before the assignment replaces it, so each start can
    // wait for the one before. For the first start that handle is not valid, which runStart()
    // checks.
    lastStartTask_ = track(runStart(generation, startedAt, *source, std::move(optionID), lastStartTask_));
}

void LiveTranscriptStore::toggleListening(const LiveSessionControlTrigger& trigger) {
    sequence_.check();
    if (sessionPhase.get() == LiveSessionPhase::stopping) {
        event("listen.toggle.ignoredWhileStopping", trigger.logFields(), true);
        return;
    }
    // The flag is already true while a start is preparing or loading, so a second toggle during a
    // slow start stops it instead of starting again.
    if (isListening.get()) {
        stopListening(trigger);
    } else {
        startListening(trigger);
    }
}

std::optional<AudioSource> LiveTranscriptStore::prepareForListeningStart(const LiveSessionControlTrigger& trigger) {
    if (sessionPhase.get() == LiveSessionPhase::stopping) {
        event("listen.start.ignoredWhileStopping", trigger.logFields(), true);
        statusMessage.set(localized("正在收尾保存，请稍候…"));
        refreshCaptionDisplay("listen.start.ignoredWhileStopping");
        return std::nullopt;
    }
    // Only an idle or failed session can start. A call during preparing, loading or listening
    // returns without an event or a message.
    if (sessionState_.phase != LiveSessionPhase::idle && sessionState_.phase != LiveSessionPhase::failed)
        return std::nullopt;

    sessionState_.phase = LiveSessionPhase::preparing;
    // The old failure is dropped before the transition goes out, so that nothing shown for the new
    // session still carries it.
    failureLine_.reset();
    sessionFailure_.reset();
    applySessionTransition(LiveSessionTransition{.phase = LiveSessionPhase::preparing,
                                                 .isListening = true,
                                                 .isStarting = true,
                                                 .statusMessage = LiveCaptionUserMessages::checkingTitle()});
    // Read once and returned, so diagnostics, permissions and the pipeline all work with the same
    // source even if the selection changes meanwhile.
    const AudioSource source = selectedSource.get();
    environment_.idleMemorySentinel.stop("listen.start");
    startDurationTimer();
    resetTranscriptForNewSession();
    // Must follow the reset above, which calls forgetSession() on the same watch; the other way
    // round, the frozen configuration would be forgotten again.
    inactivity_.freezeForSession();
    startDiagnostics(source);
    translation_->prepareLanguages("listen.start");

    const auto& settings = environment_.settings;
    // Dereferenced without a test, which relies on freezeForSession() having just run.
    const auto& configuration = *inactivity_.sessionConfiguration();
    // The trigger's own fields are merged with the settings in force at the start. An absent
    // inactivity timeout is logged as 0.0 seconds.
    const auto fields = trigger.mergedInto({
        {"source", source.logName()},
        {"optionID", settings.selectedRecognitionOptionID.get()},
        {"translationBackend", settings.translationBackend.get()},
        {"translationTarget", settings.translationTargetLanguage.get()},
        {"diagnosticsLevel", std::string(storageName(settings.diagnosticsLevel.get()))},
        {"diagnosticsEnabled", settings.sessionDiagnosticsEnabled.get()},
        {"appleDiagnosticsMode", std::string(toString(settings.appleAnalyzerDiagnosticsMode.get()))},
        {"softCaptionEnabled", settings.softCaptionEnabled.get()},
        {"softCaptionStableSeconds", settings.softCaptionStableSeconds.get()},
        {"recordWhileCaptioning", settings.recordWhileCaptioning.get()},
        {"recordLosslessAudio", settings.recordLosslessAudio.get()},
        {"audioInactivityAutoStopMinutes", configuration.minutes},
        {"audioInactivityAutoStopSeconds", configuration.timeoutSeconds.value_or(0.0)},
    });
    event("listen.start.prepared", fields, true);
    // Comes after startDiagnostics(), so that a run opened there receives the same fields as the
    // event.
    recorder().recordLifecycle("listen.start.prepared", RunLifecycleObservation::Phase::instant, std::nullopt,
                               diagnosticsFieldMap(fields));
    return source;
}

void LiveTranscriptStore::resetTranscriptForNewSession() {
    translation_->sessionStarts();
    core_->reset(environment_.clock.wallNow());
    clearedSegmentIDs.set({});
    isTranslationVisible.set(false);
    core_->resetCounters();
    persistence_.recordings().reset();
    cancelGhostTranslation();
    latestBoundarySummary.set("—");
    inactivity_.forgetSession();
    pipelinePerf_.reset();
    framePublisher_.resetDisplayCounters();
    liveHistoryText.set(std::string());
    // Reset together with the text, so the time of an earlier session's update does not stand
    // beside an empty history.
    liveHistoryTextLastUpdateWall_ = 0;
    // The flag and then the frame come last, because both are to reflect the emptied captions and
    // counters.
    resyncVisibleSourceTextFlag();
    refreshCaptionDisplay("session.reset");
}

void LiveTranscriptStore::startDiagnostics(const AudioSource& source) {
    const auto configuration = inactivity_.configuration();
    std::string sourceName = AudioSourceDisplayName::name(source, inputDevices.get());
    diagnosticsBridge_.coordinator().startIfNeeded(source, std::move(sourceName), configuration);
    // No published field is set in this method, so observers are told by hand that the diagnostics
    // state may have changed.
    objectWillChange_.send();
}

// Two different checks follow the waits. isCancelled() comes first, because a cancelled task may
// have outlived the store and must not touch a member. isCurrentStart() then tells whether a stop
// or a newer start has taken the session while this one was suspended. A new co_await here needs
// the same checks before the code goes on.
Task<void> LiveTranscriptStore::runStart(std::uint64_t generation, double startedAt, AudioSource source,
                                         std::string optionID, TaskHandle<void> previousStart) {
    event("listen.start.permissions.request", {{"source", source.logName()}, {"optionID", optionID}}, false);
    const auto refusal = co_await RecognitionPermissionGate::requestRequiredPermissions(
        environment_.permissions, source, environment_.settings.selectedRecognitionOptionID.get());
    if (isCancelled()) co_return;
    // An empty result means that the permissions are granted; a value carries the text to show.
    if (refusal) {
        co_await failStart(generation, startedAt, source, optionID, refusal->localizedDescription());
        co_return;
    }
    event("listen.start.permissions.granted", {{"elapsedMS", elapsedMS(startedAt)}}, false);
    // A stopped start never brings the pipeline up.
    if (!isCurrentStart(generation)) co_return;
    sessionState_.phase = LiveSessionPhase::loading;
    applySessionTransition(LiveSessionTransition{.phase = LiveSessionPhase::loading,
                                                 .isListening = true,
                                                 .isStarting = true,
                                                 .statusMessage = LiveCaptionUserMessages::checkingTitle()});

    // An older start whose pipeline is still coming up finishes first: the pipeline takes one start at a time.
    if (previousStart.isValid() && !previousStart.isDone()) {
        try {
            // Waits only for the end of the older start. Its failure is handled by its own run and
            // is swallowed here, while a cancellation is passed on.
            co_await previousStart.value();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
        }
        // The wait may have been long, so ownership is checked again. If start 6 arrives while 5
        // waits for 4, start 5 gives up here and 6, which waits for 5, goes on.
        if (!isCurrentStart(generation)) co_return;
    }

    const double transcriberStartedAt = environment_.clock.wallNow();
    // Set before the pipeline starts, because a recording can be reported while it is still coming
    // up. handleRecordingStarted() compares this number with the current one to decide whether the
    // recording belongs to the session.
    pipelineStartGeneration_ = generation;
    std::exception_ptr failure;
    pipelineStarting_ = true;
    try {
        co_await liveTranscriber_->start(source);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Kept for later, since co_await is not allowed inside a catch handler and failStart() has
        // to be awaited.
        failure = std::current_exception();
    }
    if (isCancelled()) co_return;
    pipelineStarting_ = false;
    if (failure) {
        co_await failStart(generation, startedAt, source, optionID, describe(failure));
        co_return;
    }
    event("listen.start.transcriber.ready",
          {{"elapsedMS", elapsedMS(transcriberStartedAt)}, {"totalElapsedMS", elapsedMS(startedAt)}}, false);

    if (!isCurrentStart(generation)) {
        // The session was stopped while the pipeline came up: the stop keeps the phase, the recording and the
        // diagnostics run, and only the pipeline this start brought up goes. After a newer start, that start
        // owns the pipeline and replaces what is left of this one.
        if (latestStartGeneration_ == generation) liveTranscriber_->stop();
        co_return;
    }
    sessionState_.phase = LiveSessionPhase::listening;
    // The empty status message is there on purpose: it clears the checking title set by the
    // earlier phases.
    applySessionTransition(LiveSessionTransition{.phase = LiveSessionPhase::listening,
                                                 .isListening = true,
                                                 .isStarting = false,
                                                 .statusMessage = std::string()});
    // Armed only now, so time spent on permission prompts or loading does not count as silence.
    startAudioInactivityAutoStop();
}

// The parameters are taken by value because the coroutine's frame must own them across its
// suspension. The event is written before the ownership check, so a start that was overtaken still
// leaves its failure in the log.
Task<void> LiveTranscriptStore::failStart(std::uint64_t generation, double startedAt, AudioSource source,
                                          std::string optionID, std::string error) {
    event("listen.start.failed",
          {{"elapsedMS", elapsedMS(startedAt)}, {"source", source.logName()}, {"optionID", optionID}, {"error", error}},
          true);
    // A stop or a newer start owns the session now; the failure is only logged.
    if (!isCurrentStart(generation)) co_return;
    // Ownership is given up before the transition is published, so the failed start no longer
    // counts as current.
    currentStartGeneration_.reset();
    const auto transition = sessionState_.startFailed();
    applySessionTransition(transition);
    inactivity_.disarm();
    // The session state decides whether the failure is shown. If not, the clock, the diagnostics
    // run and the error line are left alone here.
    if (transition.presentStartFailure) {
        durationClock_.stop();
        recorder().discardCurrentRun();
        showError(error);
    }
    // Runs whether or not the failure was shown, so a recording begun by the failed start is
    // discarded in both cases. It stays last, as no member is touched after this wait.
    co_await persistence_.recordings().discardCurrentRecordingIfAny();
}

}  // namespace lumenvale
