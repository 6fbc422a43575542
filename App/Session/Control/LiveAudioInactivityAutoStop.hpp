#pragma once
#include <functional>
#include <optional>

#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// The inactivity watchdog of a running session: on a grid of 5 s from its start, it calls its handler once at the
// first point where the time since the last sound reached the time-out, until it is started or stopped again. It
// wakes only at the point the last sound it knew of would reach the time-out, and looks again from there: silence
// wakes it once, sound about once a time-out. Main executor only; its timer fires there and is cancelled with the
// watchdog.
class LiveAudioInactivityAutoStop {
public:
    using TimeoutHandler = std::function<void(double idleSeconds, double timeoutSeconds)>;

    static constexpr double checkIntervalSeconds = 5.0;
    // Levels at or above this count as sound.
    static constexpr double activeLevelThreshold = 0.01;

    // `clock`'s wall time measures the silence.
    LiveAudioInactivityAutoStop(TimerService& timers, const Clock& clock) : timers_(timers), clock_(clock) {}
    ~LiveAudioInactivityAutoStop() { stop(); }
    LiveAudioInactivityAutoStop(const LiveAudioInactivityAutoStop&) = delete;
    LiveAudioInactivityAutoStop& operator=(const LiveAudioInactivityAutoStop&) = delete;

    // Disarms, then arms with the silence counted from now, unless the time-out is absent, not a number or not
    // positive.
    void start(std::optional<double> timeoutSeconds, TimeoutHandler onTimeout);
    void stop();
    // Sound was heard now; nothing while disarmed.
    void noteActivity();

    // Armed: started with a usable time-out and not stopped since (also after it fired).
    bool hasTimer() const { return armedAt_.has_value(); }
    bool didFire() const { return didFire_; }
    std::optional<double> lastActivityAt() const { return lastActivityAt_; }
    std::optional<double> timeoutSeconds() const { return timeoutSeconds_; }
    double now() const { return clock_.wallNow(); }

private:
    void tick();
    void scheduleCheck();

    TimerService& timers_;
    const Clock& clock_;
    TimerHandle timer_;
    std::optional<double> armedAt_;
    TimeoutHandler onTimeout_;
    std::optional<double> lastActivityAt_;
    std::optional<double> timeoutSeconds_;
    bool didFire_ = false;
};

}  // namespace lumenvale
