/*
 * Reports the elapsed wall-clock time through a repeating timer; start sets the timer, the start
 * time and the handler together, and stop clears all three.
 */
#include "App/Session/SessionDurationClock.hpp"

#include <utility>

namespace lumenvale {

void SessionDurationClock::start(TickHandler onTick) {
    if (timer_) timer_->cancel();
    onTick_ = std::move(onTick);
    startTime_ = clock_.wallNow();
    timer_ = timers_.every(tickIntervalSeconds, [this] { tick(); });
}

void SessionDurationClock::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
    startTime_.reset();
    // The member is emptied before the call, so a second stop reports nothing and a start made
    // from inside the handler keeps its new handler.
    if (auto handler = std::exchange(onTick_, nullptr)) handler(0);
}

void SessionDurationClock::tick() {
    if (startTime_ && onTick_) onTick_(clock_.wallNow() - *startTime_);
}

}  // namespace lumenvale
