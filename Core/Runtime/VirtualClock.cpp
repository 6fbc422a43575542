/*
 * Keeps monotonic time and a wall offset and computes wall time as their sum, so advancing moves
 * both: a start of 1700 and 1000 gives an offset of 700.
 */
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {

VirtualClock::VirtualClock(double wallStart, double monotonicStart)
    : monotonic_(monotonicStart), wallOffset_(wallStart - monotonicStart) {}

double VirtualClock::wallNow() const { return monotonic_.load() + wallOffset_.load(); }

double VirtualClock::monotonicNow() const { return monotonic_.load(); }

void VirtualClock::advance(double seconds) {
    if (seconds > 0) advanceTo(monotonic_.load() + seconds);
}

void VirtualClock::advanceTo(double monotonicInstant) {
    double current = monotonic_.load();
    // A failed exchange reloads current, so a later instant set by another thread ends the loop
    // and time never moves back.
    while (monotonicInstant > current && !monotonic_.compare_exchange_weak(current, monotonicInstant)) {
    }
}

void VirtualClock::setWallNow(double wall) { wallOffset_.store(wall - monotonic_.load()); }

}  // namespace lumenvale
