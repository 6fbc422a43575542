#pragma once
#include <functional>

#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Ends a running session when the subtitle window closes or the application quits. Every quit path (menus, the
// status menu, the desktop's quit request, SIGTERM and SIGINT) asks here first: a quit during a session, or while
// a stop or an open recording is left, waits until the session's stop has ended, so its transcripts and audio are
// saved. Main executor only; lives as long as the application.
class LumenvaleListeningLifecycleHandler {
public:
    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;
        const Clock& clock;
        RuntimeEventSink runtimeEvent;
        // The session store, as far as quitting reads and drives it.
        std::function<bool()> isListening;
        // A stop was accepted and its task has not ended yet.
        std::function<bool()> hasRunningStop;
        // A recording is still open (a failed session can leave one).
        std::function<bool()> hasOpenRecording;
        std::function<void(const LiveSessionControlTrigger&)> stopListening;
        // Ends the application; called once after a deferred quit.
        std::function<void()> terminate;
    };

    enum class TerminateReply { now, later };

    static constexpr double pollIntervalSeconds = 0.05;
    // Only a stop that hangs this long is cut off with the process; every real stop (the recogniser drain, the
    // translation drain, saving and compressing) ends well before.
    static constexpr double giveUpSeconds = 120.0;

    explicit LumenvaleListeningLifecycleHandler(Environment environment);
    ~LumenvaleListeningLifecycleHandler();
    LumenvaleListeningLifecycleHandler(const LumenvaleListeningLifecycleHandler&) = delete;
    LumenvaleListeningLifecycleHandler& operator=(const LumenvaleListeningLifecycleHandler&) = delete;

    // The user closed the subtitle window; the window hides whatever this does.
    void subtitleWindowCloseRequested();
    // Now: nothing to wait for, the caller ends the application. Later: `terminate` runs once the stop has
    // ended. A quit asked for while one waits adds nothing and answers later.
    TerminateReply applicationShouldTerminate();
    void handleApplicationWillTerminate();
    bool isQuitPending() const { return quitPending_; }

private:
    Task<void> drain();
    void record(std::string_view name, const nlohmann::json& fields) const;
    void stopListeningLater(const LiveSessionControlTrigger& trigger);

    Environment environment_;
    bool quitPending_ = false;
    TaskHandle<void> drainTask_;
};

}  // namespace lumenvale
