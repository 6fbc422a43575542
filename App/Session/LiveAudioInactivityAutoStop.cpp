#include "App/Session/LiveAudioInactivityAutoStop.hpp"

#include <cmath>

namespace lumenvale {

void LiveAudioInactivityAutoStop::start(std::optional<double> timeoutSeconds, TimeoutHandler onTimeout) {
    stop();
    if (!timeoutSeconds || !std::isfinite(*timeoutSeconds) || *timeoutSeconds <= 0) return;
    didFire_ = false;
    lastActivityAt_ = now();
    timeoutSeconds_ = timeoutSeconds;
    onTimeout_ = std::move(onTimeout);
    // The timer is cancelled by stop() and by the destructor, so `this` outlives every firing.
    timer_ = timers_.every(checkIntervalSeconds, [this] { tick(); });
}

void LiveAudioInactivityAutoStop::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
    onTimeout_ = nullptr;
    lastActivityAt_.reset();
    timeoutSeconds_.reset();
    didFire_ = false;
}

void LiveAudioInactivityAutoStop::noteActivity() {
    if (timer_) lastActivityAt_ = now();
}

void LiveAudioInactivityAutoStop::tick() {
    if (didFire_ || !timer_ || !timeoutSeconds_) return;
    double idle = 0;
    if (lastActivityAt_) {
        idle = now() - *lastActivityAt_;
        if (!(idle >= 0)) idle = 0;
    }
    if (idle < *timeoutSeconds_) return;
    didFire_ = true;
    // The handler may stop the watchdog, which clears the stored one.
    if (auto handler = onTimeout_) handler(idle, *timeoutSeconds_);
}

}  // namespace lumenvale
