#pragma once
#include <cstdint>
#include <functional>

#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// One repeating timer shared by everything that steps or reads again at a steady beat (a spinner's steps, figures
// read every second): timers of their own would each wake the thread, the shared one wakes it once a step however
// many listen. Listeners of the same period run on the same step. It runs only while someone listens. Listeners come
// and go on the thread its timer service runs work on.
class SharedTicker {
public:
    SharedTicker(TimerService& timers, double stepSeconds);
    ~SharedTicker();
    SharedTicker(const SharedTicker&) = delete;
    SharedTicker& operator=(const SharedTicker&) = delete;

    // `work` runs every `periodSeconds` (rounded to whole steps, at least one) until the subscription goes.
    Subscription every(double periodSeconds, std::function<void()> work);
    // Holds `subscription` to `every(periodSeconds, work)` while `wanted` (one held already is kept, so its period's
    // count goes on), and leaves it empty otherwise: a view that reads again only while it shows.
    void follow(Subscription& subscription, bool wanted, double periodSeconds, const std::function<void()>& work);

    double stepSeconds() const { return stepSeconds_; }
    bool isRunning() const { return timer_.isActive(); }

private:
    void step();

    TimerService& timers_;
    const double stepSeconds_;
    std::uint64_t steps_ = 0;
    Signal<std::uint64_t> stepped_;
    TimerHandle timer_;
};

}  // namespace lumenvale
