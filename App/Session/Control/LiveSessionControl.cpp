/*
 * Drives a listening session through start, stop and restart, while the work itself is done by
 * injected steps. start() and stop() change the phase and publish it at once, then hand the slow
 * part to a tracked coroutine, runStart() or runStop(). A start owns the session through its
 * generation number; a stop or a newer start takes that away, and runStart() checks after its
 * suspensions whether it still owns it. Phase changes are published through apply(). A restart is
 * a stop with a flag that stopFinished() turns into a new start.
 */
#include "App/Session/Control/LiveSessionControl.hpp"

#include <atomic>
#include <exception>
#include <memory>

#include "App/Preferences/AppSettings.hpp"
#include "App/Session/Shared/LiveCaptionUserMessages.hpp"
#include "Core/Runtime/Tasks/AwaitCompletion.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale {

namespace {

std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return localized("未知错误");
    }
}

// Calls done whether the task returned or failed, since the waiter only wants to know that it is
// over. Cancellation passes through without calling it.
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

LiveSessionControl::LiveSessionControl(Environment environment, Steps steps)
    : environment_(std::move(environment)), steps_(std::move(steps)) {}

// --- Start ---

void LiveSessionControl::start(const LiveSessionControlTrigger& trigger) {
    // Goes by the published phase, not the machine's, and comes first so that this refusal is
    // reported; a start that fails the machine's check below is dropped silently.
    if (steps_.publishedPhase() == LiveSessionPhase::stopping) {
        event("listen.start.ignoredWhileStopping", trigger.logFields(), true);
        steps_.refuseStartWhileStopping(trigger);
        return;
    }
    if (machine_.phase != LiveSessionPhase::idle && machine_.phase != LiveSessionPhase::failed) return;

    // Set before the coroutine exists, so a second start() arriving while permissions are pending
    // fails the check above.
    machine_.phase = LiveSessionPhase::preparing;
    steps_.forgetFailure();
    sessionFailure_.reset();
    apply(LiveSessionTransition{.phase = LiveSessionPhase::preparing,
                                .isListening = true,
                                .isStarting = true,
                                .statusMessage = LiveCaptionUserMessages::preparingTitle()});
    const AudioSource source = steps_.prepareSession(trigger);
    const double startedAt = environment_.clock.wallNow();
    std::string optionID = environment_.settings.selectedRecognitionOptionID.get();
    event("listen.start.task", trigger.mergedInto({{"source", source.logName()}, {"optionID", optionID}}), true);

    // This start owns the session until a stop or a newer start takes it.
    const std::uint64_t generation = ++latestStartGeneration_;
    // The two counters part ways on a stop: if start 3 is stopped, the current generation is empty
    // while the latest stays 3; a newer start makes both 4. runStart() uses the difference to tell
    // who must clean up the pipeline.
    currentStartGeneration_ = generation;
    // The old lastStartTask_ is passed as an argument before the assignment replaces it, so the
    // new start can wait for its predecessor.
    lastStartTask_ = steps_.track(runStart(generation, startedAt, source, std::move(optionID), lastStartTask_));
}

void LiveSessionControl::toggle(const LiveSessionControlTrigger& trigger) {
    if (steps_.publishedPhase() == LiveSessionPhase::stopping) {
        event("listen.toggle.ignoredWhileStopping", trigger.logFields(), true);
        return;
    }
    // start() publishes isListening as true from the preparing phase on, so a toggle during
    // start-up stops the session.
    if (steps_.isListening()) {
        stop(trigger);
    } else {
        start(trigger);
    }
}

Task<void> LiveSessionControl::runStart(std::uint64_t generation, double startedAt, AudioSource source,
                                        std::string optionID, TaskHandle<void> previousStart) {
    event("listen.start.permissions.request", {{"source", source.logName()}, {"optionID", optionID}}, false);
    const auto refusal = co_await steps_.requestPermissions(source);
    if (isCancelled()) co_return;
    // failStart() checks the generation itself, so a refusal that comes after a stop is logged but
    // changes no state.
    if (refusal) {
        co_await failStart(generation, startedAt, source, optionID, *refusal);
        co_return;
    }
    event("listen.start.permissions.granted", {{"elapsedMS", elapsedMS(startedAt)}}, false);
    // A stopped start never brings the pipeline up.
    if (!isCurrentStart(generation)) co_return;
    machine_.phase = LiveSessionPhase::loading;
    apply(LiveSessionTransition{.phase = LiveSessionPhase::loading,
                                .isListening = true,
                                .isStarting = true,
                                .statusMessage = LiveCaptionUserMessages::preparingTitle()});

    // An older start whose pipeline is still coming up finishes first: the pipeline takes one start at a time.
    if (previousStart.isValid() && !previousStart.isDone()) {
        // How the older start ended is its own to report, so its errors are dropped here; only
        // cancellation ends this start too.
        try {
            co_await previousStart.value();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
        }
        if (!isCurrentStart(generation)) co_return;
    }

    const double transcriberStartedAt = environment_.clock.wallNow();
    pipelineStartGeneration_ = generation;
    std::exception_ptr failure;
    // Read by runStop(), which waits for this start before it drains the pipeline.
    pipelineStarting_ = true;
    try {
        co_await steps_.startPipeline(source);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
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
        if (latestStartGeneration_ == generation) steps_.stopPipeline();
        co_return;
    }
    machine_.phase = LiveSessionPhase::listening;
    apply(LiveSessionTransition{.phase = LiveSessionPhase::listening,
                                .isListening = true,
                                .isStarting = false,
                                .statusMessage = std::string()});
    steps_.listening();
}

Task<void> LiveSessionControl::failStart(std::uint64_t generation, double startedAt, AudioSource source,
                                         std::string optionID, std::string error) {
    event("listen.start.failed",
          {{"elapsedMS", elapsedMS(startedAt)}, {"source", source.logName()}, {"optionID", optionID}, {"error", error}},
          true);
    // A stop or a newer start owns the session now; the failure is only logged.
    if (!isCurrentStart(generation)) co_return;
    currentStartGeneration_.reset();
    const auto transition = machine_.startFailed();
    apply(transition);
    co_await steps_.startFailed(error, transition.presentStartFailure);
}

// --- Stop ---

std::optional<LiveSessionTransition> LiveSessionControl::requestStopTransition() {
    // Ownership is taken from the running start only when the machine grants the stop; a refused
    // stop leaves that start going.
    auto transition = machine_.requestStop(steps_.hasRecording());
    if (transition) currentStartGeneration_.reset();
    return transition;
}

void LiveSessionControl::stop(const LiveSessionControlTrigger& trigger) {
    // Recording and phase are read before the transition, so the log describes the session as it
    // was when the stop was requested.
    const bool hasRecording = steps_.hasRecording();
    const auto phaseBefore = steps_.publishedPhase();
    const auto transition = requestStopTransition();
    if (!transition) return;
    const double requestedAt = environment_.clock.wallNow();
    // Kept until stopFinished(), so that withStopTriggerFields() can name the trigger while the
    // stop runs.
    currentStopTrigger_ = trigger;

    auto described = steps_.stopRequestFields();
    described["phase"] = std::string(toString(phaseBefore));
    described["hasRecording"] = hasRecording;
    const auto fields = trigger.mergedInto(std::move(described));
    event("listen.stop.requested", fields, true);
    steps_.lifecycle("listen.stop.requested", LifecyclePhase::instant, std::nullopt, fields);

    apply(transition);
    steps_.stopping();
    stopTask_ = steps_.track(runStop(requestedAt));
}

// The flag is set whatever stop() did and is consumed by the next stopFinished(), so several
// requests during one stop lead to one start.
void LiveSessionControl::restartAfterStop(const LiveSessionControlTrigger& trigger) {
    stop(trigger);
    pendingStartAfterStop_ = true;
}

// The order matters: a pipeline still coming up gets time to settle, then it is drained, then the
// session is finalised. A cancelled stop leaves at the next check and skips the steps after it.
Task<void> LiveSessionControl::runStop(double requestedAt) {
    event("listen.stop.engineDrain.start", nlohmann::json::object(), false);
    steps_.lifecycle("listen.stop.engineDrain", LifecyclePhase::start, std::nullopt, nlohmann::json::object());
    const double drainStartedAt = environment_.clock.wallNow();
    // A pipeline still coming up for a start this stop overtook is drained once that start returned, but a start
    // that does not return in the drain's time is left behind: its generation is over, and the stop goes on.
    if (pipelineStarting_ && lastStartTask_.isValid() && !lastStartTask_.isDone()) {
        const double timeout = environment_.settings.translationDrainTimeoutSeconds.get();
        const bool returned = co_await waitForStartToReturn(timeout);
        if (isCancelled()) co_return;
        if (!returned) event("listen.stop.startAbandoned", {{"timeoutSeconds", timeout}}, true);
    }
    co_await steps_.drainPipeline();
    if (isCancelled()) co_return;
    steps_.lifecycle("listen.stop.engineDrain", LifecyclePhase::finish, environment_.clock.wallNow() - drainStartedAt,
                     nlohmann::json::object());
    event("listen.stop.engineDrain.done", {{"elapsedMS", elapsedMS(drainStartedAt)}}, false);

    co_await steps_.finalize();
    if (isCancelled()) co_return;
    event("listen.stop.task.done", {{"elapsedMS", elapsedMS(requestedAt)}}, false);
    stopTask_ = {};
}

// Races the last start against a timer: true when the start ended in time, also by failing, false
// when the time ran out.
Task<bool> LiveSessionControl::waitForStartToReturn(double timeoutSeconds) {
    // Shared by both callbacks and held by them, so that a late one still finds the flag after
    // this coroutine has gone.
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
            // exchange returns the old value, so the first caller sees false and delivers; the
            // second sees true and is dropped.
            if (!answered->exchange(true)) deliver(value);
        };
        timer = environment_.timers.after(timeoutSeconds, [once] { once(false); });
        watcher = spawn(environment_.mainExecutor, signalWhenDone(lastStartTask_, [once] { once(true); }));
    };
    const bool returned = co_await awaitCompletion<bool>(std::move(begin), stopWaiting);
    stopWaiting();
    co_return returned;
}

void LiveSessionControl::enterIdle() {
    machine_.phase = LiveSessionPhase::idle;
    apply(LiveSessionTransition{
        .phase = LiveSessionPhase::idle, .statusMessage = LiveCaptionUserMessages::idleTitle(), .audioLevel = 0.08});
}

// Clears what it hands out: a second call gets nothing, and pipelineFailed() can record a failure
// again.
std::optional<std::string> LiveSessionControl::takeSessionFailure() { return std::exchange(sessionFailure_, {}); }

nlohmann::json LiveSessionControl::withStopTriggerFields(nlohmann::json fields) const {
    const auto& trigger = currentStopTrigger_ ? *currentStopTrigger_ : LiveSessionControlTrigger::programmatic();
    return trigger.mergedInto(std::move(fields));
}

void LiveSessionControl::stopFinished() {
    currentStopTrigger_.reset();
    if (pendingStartAfterStop_) {
        // start() refuses while the published phase is stopping or the machine is neither idle nor
        // failed, so the phase must be settled before this is called. The flag is cleared first,
        // so the restart happens once.
        pendingStartAfterStop_ = false;
        start(LiveSessionControlTrigger::pendingRestart());
    }
}

// Only records the failure and tells the caller whether it is new; stopping is left to the caller.
// alreadyFailed is logged before the failure is stored, so it is false for the first one.
bool LiveSessionControl::pipelineFailed(const std::string& message) {
    const auto phase = steps_.publishedPhase();
    event("listen.pipeline.failed",
          {{"phase", std::string(toString(phase))}, {"error", message}, {"alreadyFailed", sessionFailure_.has_value()}},
          true);
    // A session that already ended has nothing to stop; the first failure of a session is the one shown.
    if (phase == LiveSessionPhase::idle || phase == LiveSessionPhase::failed || sessionFailure_) return false;
    sessionFailure_ = message;
    return true;
}

// --- Helpers ---

void LiveSessionControl::apply(const std::optional<LiveSessionTransition>& transition) {
    if (!transition) return;
    // Set before publishing, so whoever reacts to the published phase finds the flag already
    // matching.
    isStarting_ = transition->isStarting;
    steps_.publish(*transition);
}

void LiveSessionControl::event(std::string_view name, const nlohmann::json& fields, bool important,
                               std::source_location site) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, site);
}

// Truncates towards zero: 1.2346 s gives 1234. As wall time is used, setting the clock back can
// give a negative result.
std::int64_t LiveSessionControl::elapsedMS(double since) const {
    return static_cast<std::int64_t>((environment_.clock.wallNow() - since) * 1000.0);
}

}  // namespace lumenvale
