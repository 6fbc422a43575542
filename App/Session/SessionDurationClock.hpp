#pragma once
#include <functional>
#include <optional>

#include "Core/Runtime/Clock.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/TimerService.hpp"

namespace lumenvale {

// The session clock: once a second it reports the time since the session started. Main executor only; its timer
// fires there and is cancelled with the clock.
class SessionDurationClock {
public:
    using TickHandler = std::function<void(double elapsedSeconds)>;

    static constexpr double tickIntervalSeconds = 1.0;

    SessionDurationClock(TimerService& timers, const Clock& clock) : timers_(timers), clock_(clock) {}
    ~SessionDurationClock() {
        if (timer_) timer_->cancel();
    }
    SessionDurationClock(const SessionDurationClock&) = delete;
    SessionDurationClock& operator=(const SessionDurationClock&) = delete;

    // Replaces a running timer: from now on `onTick` hears the elapsed time every second.
    void start(TickHandler onTick);
    // Ends the clock and reports 0 once to the handler it had.
    void stop();

    bool isRunning() const { return timer_.has_value(); }
    // Seconds since 1970 at the last start; none once stopped.
    std::optional<double> startTime() const { return startTime_; }

private:
    void tick();

    TimerService& timers_;
    const Clock& clock_;
    std::optional<TimerHandle> timer_;
    TickHandler onTick_;
    std::optional<double> startTime_;
};

}  // namespace lumenvale
