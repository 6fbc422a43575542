/*
 * Turns window closes and quit requests into session stops, and holds a quit back while the
 * session has work left. A close and the final will-terminate notice post the stop as a later
 * task; a quit request calls it directly, then a drain task polls until no stop is running or the
 * time limit passes, and ends the application.
 */
#include "App/Launch/Lifecycle/LumenvaleListeningLifecycleHandler.hpp"

#include <source_location>

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"

namespace lumenvale {

LumenvaleListeningLifecycleHandler::LumenvaleListeningLifecycleHandler(Environment environment)
    : environment_(std::move(environment)) {}

// The drain task works on this object's members, so it must not go on after the handler is gone.
LumenvaleListeningLifecycleHandler::~LumenvaleListeningLifecycleHandler() { drainTask_.cancel(); }

void LumenvaleListeningLifecycleHandler::record(std::string_view name, const nlohmann::json& fields) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, false, std::source_location::current());
}

void LumenvaleListeningLifecycleHandler::stopListeningLater(const LiveSessionControlTrigger& trigger) {
    // The callback and the trigger are copied into the task, which therefore needs nothing from
    // this handler when it runs.
    environment_.mainExecutor.post([stop = environment_.stopListening, trigger] { stop(trigger); });
}

void LumenvaleListeningLifecycleHandler::subtitleWindowCloseRequested() {
    record("window.subtitleCloseRequested", nlohmann::json::object());
    stopListeningLater(LiveSessionControlTrigger::subtitleWindowClose());
}

LumenvaleListeningLifecycleHandler::TerminateReply LumenvaleListeningLifecycleHandler::applicationShouldTerminate() {
    if (quitPending_) return TerminateReply::later;
    const bool listening = environment_.isListening();
    const bool stopping = environment_.hasRunningStop();
    // A failed session's recording stays open until a stop closes it; quitting without one would leave it unsaved.
    const bool openRecording = environment_.hasOpenRecording();
    if (!listening && !stopping && !openRecording) return TerminateReply::now;

    record("app.shouldTerminate.draining", {{"isListening", listening}, {"hasStopTask", stopping}});
    // The stop is requested before the drain starts, because the drain takes "no stop running" as
    // finished and would otherwise end the application at once.
    environment_.stopListening(LiveSessionControlTrigger::applicationShouldTerminate());
    quitPending_ = true;
    drainTask_ = spawn(environment_.mainExecutor, drain());
    return TerminateReply::later;
}

Task<void> LumenvaleListeningLifecycleHandler::drain() {
    const double deadline = environment_.clock.monotonicNow() + giveUpSeconds;
    bool completed = false;
    while (true) {
        // Tested before the deadline, so a stop that has ended by the last poll still counts as
        // completed.
        if (!environment_.hasRunningStop()) {
            completed = true;
            break;
        }
        if (environment_.clock.monotonicNow() >= deadline) break;
        co_await sleepFor(environment_.timers, pollIntervalSeconds);
    }
    record("app.shouldTerminate.done", {{"completed", completed}});
    // Reached after a timeout too; only the recorded "completed" field tells the two endings
    // apart.
    environment_.terminate();
}

void LumenvaleListeningLifecycleHandler::handleApplicationWillTerminate() {
    record("app.willTerminate", nlohmann::json::object());
    stopListeningLater(LiveSessionControlTrigger::applicationWillTerminate());
}

}  // namespace lumenvale
