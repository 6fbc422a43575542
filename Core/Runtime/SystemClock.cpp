/*
 * Reads the standard clocks as seconds in a double; wall time can jump when the system clock is
 * set.
 */
#include "Core/Runtime/Executors/SystemClock.hpp"

#include <chrono>

namespace lumenvale {

double SystemClock::wallNow() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The epoch is unspecified, so only differences between readings mean anything.
double SystemClock::monotonicNow() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

}  // namespace lumenvale
