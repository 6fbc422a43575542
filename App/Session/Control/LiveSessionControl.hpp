#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "App/Audio/AudioSource.hpp"
#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Session/Shared/LiveSessionPhase.hpp"
#include "App/Session/Control/LiveSessionStateMachine.hpp"
#include "App/Session/Control/LiveSessionTransition.hpp"
#include "Core/Diagnostics/RunLifecycleObservation.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

class AppSettings;

// Which start owns the session, and the session's way between phases: a start asks for permissions, then brings the
// pipeline up; a stop drains the pipeline in one task and hands over to the session's finalisation; a pipeline that
// fails ends the session as a stop does. What a step does to the captions, the translation, the recording or the
// diagnostics is the session store's, reached through the steps it wires. Main executor only.
//
// A start is tied to a generation: a stop of its session or a newer start ends it, and after every await the start
// goes on only while its generation is current, so a late start never revives or touches a session it does not own.
class LiveSessionControl {
public:
    using LifecyclePhase = RunLifecycleObservation::Phase;

    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;
        const Clock& clock;
        AppSettings& settings;
        RuntimeEventSink runtimeEvent;
    };

    // What the session store does at each step.
    struct Steps {
        // Keeps the task with the store, so it is cancelled with it.
        std::function<TaskHandle<void>(Task<void>)> track;
        // The published phase, listening flag and status line follow the transition.
        std::function<void(const LiveSessionTransition&)> publish;
        std::function<LiveSessionPhase()> publishedPhase;
        std::function<bool()> isListening;
        // A new start takes the last session's failure line off the screen.
        std::function<void()> forgetFailure;
        // A start asked for while the last stop still saves.
        std::function<void(const LiveSessionControlTrigger&)> refuseStartWhileStopping;
        // A new session's state, diagnostics and translation warm-up; the source it listens to.
        std::function<AudioSource(const LiveSessionControlTrigger&)> prepareSession;
        // The permissions the source and the recognition option need: why they are refused, none when granted.
        std::function<Task<std::optional<std::string>>(const AudioSource&)> requestPermissions;
        // The capture-and-recogniser pipeline: brought up (throws why it cannot), stopped at once, or drained of
        // what it heard and stopped.
        std::function<Task<void>(const AudioSource&)> startPipeline;
        std::function<void()> stopPipeline;
        std::function<Task<void>()> drainPipeline;
        // The pipeline is up for the session: the inactivity watch begins.
        std::function<void()> listening;
        // A start failed while it owned the session; the failure is shown when the machine says so.
        std::function<Task<void>(const std::string& error, bool present)> startFailed;
        // The stop was accepted: its log fields, then the visible state turns to stopping.
        std::function<nlohmann::json()> stopRequestFields;
        std::function<void()> stopping;
        // A recording is still open, so a stop between sessions has something to close.
        std::function<bool()> hasRecording;
        // After the pipeline drained: the session's text, translations, recording and run are finalised.
        std::function<Task<void>()> finalize;
        // The open run's lifecycle record.
        std::function<void(std::string_view, LifecyclePhase, std::optional<double>, const nlohmann::json&)>
            lifecycle;
    };

    LiveSessionControl(Environment environment, Steps steps);
    LiveSessionControl(const LiveSessionControl&) = delete;
    LiveSessionControl& operator=(const LiveSessionControl&) = delete;

    // Prepares at once (refused while a stop finishes or a session starts or runs), then asks for permissions and
    // starts the pipeline in a task.
    void start(const LiveSessionControlTrigger& trigger);
    // Refused while a stop runs, and between sessions unless a recording is left.
    void stop(const LiveSessionControlTrigger& trigger);
    // Starts when not listening, stops when listening; while a stop finishes it is only logged.
    void toggle(const LiveSessionControlTrigger& trigger);
    // A new source while listening: the session is stopped and saved, and one with the new source starts after.
    void restartAfterStop(const LiveSessionControlTrigger& trigger);
    // The pipeline cannot go on. True when this failure ends the session (the first of a session that still runs):
    // it is kept to be shown again after the stop, and the caller stops the session and shows it.
    bool pipelineFailed(const std::string& message);

    // The end of a stop: the machine and the published state return to idle.
    void enterIdle();
    // The failure that ended the session, handed over once, to be shown after the stop.
    std::optional<std::string> takeSessionFailure();
    // The stop's trigger fields (the programmatic trigger's without one) after the given fields.
    nlohmann::json withStopTriggerFields(nlohmann::json fields) const;
    bool hasPendingStart() const { return pendingStartAfterStop_; }
    // The finalisation ended: a start that waited for this stop begins.
    void stopFinished();

    // The recordings the pipeline reports belong to the session only while the start that brought it up owns it.
    bool pipelineBelongsToSession() const {
        return currentStartGeneration_.has_value() && pipelineStartGeneration_ == currentStartGeneration_;
    }
    LiveSessionPhase machinePhase() const { return machine_.phase; }
    bool isStarting() const { return isStarting_; }
    bool hasStopTask() const { return stopTask_.isValid(); }
    const TaskHandle<void>& stopTask() const { return stopTask_; }

    // For tests that drive the phases by hand: the stop's synchronous decision, applied; a transition applied.
    std::optional<LiveSessionTransition> requestStopTransition();
    void apply(const std::optional<LiveSessionTransition>& transition);

private:
    Task<void> runStart(std::uint64_t generation, double startedAt, AudioSource source, std::string optionID,
                        TaskHandle<void> previousStart);
    Task<void> failStart(std::uint64_t generation, double startedAt, AudioSource source, std::string optionID,
                         std::string error);
    Task<void> runStop(double requestedAt);
    // True when the start the stop overtook returned within the time, false when it is left behind.
    Task<bool> waitForStartToReturn(double timeoutSeconds);
    bool isCurrentStart(std::uint64_t generation) const { return currentStartGeneration_ == generation; }
    // Reported from the caller's line.
    void event(std::string_view name, const nlohmann::json& fields, bool important,
               std::source_location site = std::source_location::current()) const;
    std::int64_t elapsedMS(double since) const;

    Environment environment_;
    Steps steps_;
    LiveSessionStateMachine machine_;
    bool isStarting_ = false;
    // The generation of the start that owns the session, none once a stop took it; the latest one handed out.
    std::optional<std::uint64_t> currentStartGeneration_;
    std::uint64_t latestStartGeneration_ = 0;
    // The start that last started the pipeline: the recordings the pipeline reports are its.
    std::optional<std::uint64_t> pipelineStartGeneration_;
    TaskHandle<void> lastStartTask_;
    TaskHandle<void> stopTask_;
    std::optional<LiveSessionControlTrigger> currentStopTrigger_;
    bool pendingStartAfterStop_ = false;
    // The pipeline is starting: a stop drains it only after the start returned.
    bool pipelineStarting_ = false;
    // The failure ending the session, shown again once its stop has finished.
    std::optional<std::string> sessionFailure_;
};

}  // namespace lumenvale
