#include "App/Session/Control/LiveAudioInactivityAutoStop.hpp"

#include <algorithm>
#include <cmath>

namespace lumenvale {

void LiveAudioInactivityAutoStop::start(std::optional<double> timeoutSeconds, TimeoutHandler onTimeout) {
    stop();
    if (!timeoutSeconds || !std::isfinite(*timeoutSeconds) || *timeoutSeconds <= 0) return;
    didFire_ = false;
    armedAt_ = now();
    lastActivityAt_ = armedAt_;
    timeoutSeconds_ = timeoutSeconds;
    onTimeout_ = std::move(onTimeout);
    scheduleCheck();
}

void LiveAudioInactivityAutoStop::scheduleCheck() {
    // The first point of the grid at which the silence since the last sound known now reaches the time-out.
    const double silentUntil = lastActivityAt_.value_or(*armedAt_) + *timeoutSeconds_;
    const double steps = std::max(1.0, std::ceil((silentUntil - *armedAt_) / checkIntervalSeconds - 1e-9));
    const double due = *armedAt_ + steps * checkIntervalSeconds;
    // Cancelled by stop() and by the destructor, so `this` outlives every firing.
    // Never further than a time-out and a step away, whatever the wall clock did.
    const double wait = std::clamp(due - now(), 0.0, *timeoutSeconds_ + checkIntervalSeconds);
    timer_ = timers_.after(wait, [this] { tick(); });
}

void LiveAudioInactivityAutoStop::stop() {
    timer_.cancel();
    armedAt_.reset();
    onTimeout_ = nullptr;
    lastActivityAt_.reset();
    timeoutSeconds_.reset();
    didFire_ = false;
}

void LiveAudioInactivityAutoStop::noteActivity() {
    if (armedAt_) lastActivityAt_ = now();
}

void LiveAudioInactivityAutoStop::tick() {
    if (didFire_ || !armedAt_ || !timeoutSeconds_) return;
    double idle = 0;
    if (lastActivityAt_) {
        idle = now() - *lastActivityAt_;
        if (!(idle >= 0)) idle = 0;
    }
    if (idle < *timeoutSeconds_) {
        scheduleCheck();
        return;
    }
    didFire_ = true;
    // The handler may stop the watchdog, which clears the stored one.
    if (auto handler = onTimeout_) handler(idle, *timeoutSeconds_);
}

}  // namespace lumenvale
