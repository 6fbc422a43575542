#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/Preferences/PermissionsManager.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// The general pane's decisions: refreshing the permission states while the settings window is on screen, and the
// spaced-out deep probe that settles an undecided system-audio permission. One model per time the section is
// chosen, so its bookkeeping starts afresh then. Main executor only.
class GeneralPaneModel {
public:
    struct Environment {
        PermissionsManager& permissions;
        WindowSystem& windowSystem;
        TimerService& timers;  // fires on the main executor
        const Clock& clock;
        Executor& mainExecutor;
        std::function<bool()> isListening;
        RuntimeEventSink runtimeEvent;
    };

    static constexpr double refreshInterval = 5;
    static constexpr double probeInterval = 300;
    static constexpr double probeTimeout = 1.5;
    static constexpr std::string_view settingsWindowTitle = "设置";
    static constexpr std::string_view probeEventName = "permissions.systemAudio.deepProbe";

    explicit GeneralPaneModel(Environment environment);
    ~GeneralPaneModel();
    GeneralPaneModel(const GeneralPaneModel&) = delete;
    GeneralPaneModel& operator=(const GeneralPaneModel&) = delete;

    // The pane came on screen: refreshes, may probe, and starts the two timers.
    void appear();
    // The pane left the screen: stops the timers (a probe under way still finishes).
    void disappear();

    // Starts a deep probe when no session listens, the system-audio state is undecided, none is under way and the
    // last one started at least 300 s ago. `reason` goes into the probe's event.
    void deepProbeIfIdle(const std::string& reason);
    // The first window titled "设置" is visible; false without one.
    bool settingsWindowIsVisible() const;

    const Environment& environment() const { return environment_; }
    const std::optional<double>& lastDeepProbeAt() const { return lastDeepProbeAt_; }
    bool deepProbeInFlight() const { return deepProbeInFlight_; }

    // "不自动结束" below one minute, else "<n> 分钟".
    static std::string audioInactivityAutoStopValueText(std::int64_t minutes);

private:
    Environment environment_;
    std::optional<double> lastDeepProbeAt_;
    bool deepProbeInFlight_ = false;
    TimerHandle refreshTimer_;
    TimerHandle probeTimer_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
