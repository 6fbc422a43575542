#pragma once
#include <atomic>

#include "Core/Runtime/Executors/Clock.hpp"

namespace lumenvale {

// A clock that moves only when told; ManualTimerService moves it while firing timers. Wall time follows
// monotonic time at a fixed offset until setWallNow() makes it jump.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double wallStart = 1'700'000'000.0, double monotonicStart = 1000.0);

    double wallNow() const override;
    double monotonicNow() const override;

    // Moves both clocks forward by seconds (negative values are ignored).
    void advance(double seconds);
    // Moves monotonic time to the given instant if it is later than now.
    void advanceTo(double monotonicInstant);
    // A wall-clock jump (the user changed the time); monotonic time stays.
    void setWallNow(double wall);

private:
    std::atomic<double> monotonic_;
    std::atomic<double> wallOffset_;
};

}  // namespace lumenvale
