#pragma once
#include <functional>
#include <optional>

#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// The session clock: it reports the time since the session started at each whole second of it, but only while
// someone shows it (`setWatched`): a clock nobody sees wakes nobody. Main executor only; its timer fires there and
// is cancelled with the clock.
class SessionDurationClock {
public:
    using TickHandler = std::function<void(double elapsedSeconds)>;

    static constexpr double tickIntervalSeconds = 1.0;

    SessionDurationClock(TimerService& timers, const Clock& clock) : timers_(timers), clock_(clock) {}
    ~SessionDurationClock() { timer_.cancel(); }
    SessionDurationClock(const SessionDurationClock&) = delete;
    SessionDurationClock& operator=(const SessionDurationClock&) = delete;

    // Restarts the clock from now: while watched, `onTick` hears the elapsed time at every whole second.
    void start(TickHandler onTick);
    // Ends the clock and reports 0 once to the handler it had.
    void stop();
    // Watched, a running clock reports the elapsed time at once and then at every whole second; unwatched it stops
    // ticking until watched again.
    void setWatched(bool watched);

    bool isRunning() const { return startTime_.has_value(); }
    bool isTicking() const { return timer_.isActive(); }
    // Seconds since 1970 at the last start; none once stopped.
    std::optional<double> startTime() const { return startTime_; }
    // Seconds since the start, 0 when stopped: true whether the clock ticks or not.
    double elapsed() const;

private:
    void tick();
    void scheduleTick();

    TimerService& timers_;
    const Clock& clock_;
    TimerHandle timer_;
    TickHandler onTick_;
    std::optional<double> startTime_;
    bool watched_ = false;
};

}  // namespace lumenvale
