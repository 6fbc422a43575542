#include "Core/Runtime/Events/SharedTicker.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumenvale {

SharedTicker::SharedTicker(TimerService& timers, double stepSeconds) : timers_(timers), stepSeconds_(stepSeconds) {}

SharedTicker::~SharedTicker() { timer_.cancel(); }

Subscription SharedTicker::every(double periodSeconds, std::function<void()> work) {
    const auto steps = static_cast<std::uint64_t>(std::max(1.0, std::round(periodSeconds / stepSeconds_)));
    Subscription subscription =
        stepped_.connect([steps, work = std::move(work)](std::uint64_t step) { if (step % steps == 0) work(); });
    if (!timer_.isActive()) timer_ = timers_.every(stepSeconds_, [this] { step(); });
    return subscription;
}

void SharedTicker::follow(Subscription& subscription, bool wanted, double periodSeconds,
                          const std::function<void()>& work) {
    if (!wanted) {
        subscription.reset();
    } else if (!subscription) {
        subscription = every(periodSeconds, work);
    }
}

// The last listener gone, the beat stops at its next step rather than when the listener left: a listener that
// comes back at once (a pane made anew) finds it still running.
void SharedTicker::step() {
    if (stepped_.connectionCount() == 0) {
        timer_.cancel();
        timer_ = {};
        return;
    }
    stepped_.send(++steps_);
}

}  // namespace lumenvale
