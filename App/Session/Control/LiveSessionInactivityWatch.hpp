#pragma once
#include <optional>

#include "App/Preferences/LiveAudioInactivityAutoStopConfiguration.hpp"
#include "App/Session/Control/LiveAudioInactivityAutoStop.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

class AppSettings;

// A session's audio level and its inactivity auto-stop: the configuration frozen at the session's start, the
// watchdog armed while it listens, and what counts as sound. Main executor only.
class LiveSessionInactivityWatch {
public:
    static constexpr double idleLevel = 0.08;

    LiveSessionInactivityWatch(TimerService& timers, const Clock& clock, const AppSettings& settings)
        : settings_(settings), autoStop_(timers, clock) {}
    LiveSessionInactivityWatch(const LiveSessionInactivityWatch&) = delete;
    LiveSessionInactivityWatch& operator=(const LiveSessionInactivityWatch&) = delete;

    // The running session's configuration; between sessions the setting's.
    LiveAudioInactivityAutoStopConfiguration configuration() const;
    const std::optional<LiveAudioInactivityAutoStopConfiguration>& sessionConfiguration() const {
        return sessionConfiguration_;
    }
    // A session starts: the setting as it is now holds for the session.
    void freezeForSession();
    void forgetSession() { sessionConfiguration_.reset(); }

    // The session listens: arms the watchdog with its time-out (disarms it without one) and returns the
    // configuration it used.
    LiveAudioInactivityAutoStopConfiguration arm(LiveAudioInactivityAutoStop::TimeoutHandler onTimeout);
    void disarm() { autoStop_.stop(); }

    // A level report of the capture; it counts as sound only while the session listens. A level that is not a
    // number fails the comparison and never counts.
    void noteLevel(double level, bool sessionListens);
    // A recogniser result is sound heard, while the watchdog is armed.
    void noteRecognition();

    double level() const { return level_; }
    void setLevel(double level) { level_ = level; }
    const LiveAudioInactivityAutoStop& autoStop() const { return autoStop_; }

private:
    const AppSettings& settings_;
    LiveAudioInactivityAutoStop autoStop_;
    std::optional<LiveAudioInactivityAutoStopConfiguration> sessionConfiguration_;
    double level_ = idleLevel;
};

}  // namespace lumenvale
