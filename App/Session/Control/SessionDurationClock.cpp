#include "App/Session/Control/SessionDurationClock.hpp"

#include <cmath>
#include <utility>

namespace lumenvale {

void SessionDurationClock::start(TickHandler onTick) {
    timer_.cancel();
    onTick_ = std::move(onTick);
    startTime_ = clock_.wallNow();
    if (watched_) scheduleTick();
}

void SessionDurationClock::stop() {
    timer_.cancel();
    startTime_.reset();
    if (auto handler = std::exchange(onTick_, nullptr)) handler(0);
}

void SessionDurationClock::setWatched(bool watched) {
    if (watched == watched_) return;
    watched_ = watched;
    timer_.cancel();
    if (!watched_ || !isRunning()) return;
    // The value published while nobody watched is stale: brought up to date before it is seen.
    if (onTick_) onTick_(elapsed());
    scheduleTick();
}

double SessionDurationClock::elapsed() const { return startTime_ ? clock_.wallNow() - *startTime_ : 0; }

void SessionDurationClock::scheduleTick() {
    // At the next whole second of the session, where a shown "m:ss" changes.
    // A timer a hair early still counts as on its second.
    const double now = elapsed();
    const double next = (std::floor(now / tickIntervalSeconds + 0.01) + 1) * tickIntervalSeconds;
    timer_ = timers_.after(next - now, [this] { tick(); });
}

void SessionDurationClock::tick() {
    if (!startTime_ || !watched_) return;
    if (onTick_) onTick_(elapsed());
    scheduleTick();
}

}  // namespace lumenvale
