/*
 * Keeps timers in a set ordered by deadline, then by sequence number, and fires them by stepping
 * the virtual clock from one deadline to the next. One-shot and repeating timers both enter
 * through schedule(). The mutex guards the set but is released before a timer's work runs, so that
 * work can schedule further timers. A cancelled timer's entry stays in the set until advanceTo()
 * reaches it or a query sweeps it out.
 */
#include "Core/Runtime/Executors/ManualTimerService.hpp"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

namespace lumenvale {

ManualTimerService::ManualTimerService(VirtualClock& clock) : clock_(clock) {}

ManualTimerService::~ManualTimerService() {
    std::multiset<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        // Taking the entries out first lets cancel() run without the mutex held.
        entries.swap(entries_);
    }
    // Dropping the work breaks cycles between a waiting task and its timer.
    for (const auto& entry : entries) entry.state->cancel();
}

TimerHandle ManualTimerService::after(double seconds, std::function<void()> work) {
    return schedule(std::max(seconds, 0.0), 0, std::move(work));
}

TimerHandle ManualTimerService::every(double seconds, std::function<void()> work) {
    assert(seconds > 0 && "a repeating timer needs a positive interval");
    // With asserts compiled out, a zero or negative interval becomes 1e-9, because an interval of
    // 0 would mark the timer as one-shot.
    return schedule(std::max(seconds, 0.0), std::max(seconds, 1e-9), std::move(work));
}

TimerHandle ManualTimerService::schedule(double seconds, double interval, std::function<void()> work) {
    auto state = std::make_shared<TimerHandle::State>(std::move(work), interval > 0);
    std::lock_guard lock(mutex_);
    entries_.insert(Entry{clock_.monotonicNow() + seconds, nextSequence_++, interval, state});
    return TimerHandle(state);
}

std::size_t ManualTimerService::advance(double seconds) {
    return advanceTo(clock_.monotonicNow() + std::max(seconds, 0.0));
}

std::size_t ManualTimerService::advanceTo(double monotonicInstant) {
    const double end = std::max(monotonicInstant, clock_.monotonicNow());
    std::size_t fired = 0;
    for (;;) {
        std::shared_ptr<std::function<void()>> work;
        {
            std::lock_guard lock(mutex_);
            if (entries_.empty() || entries_.begin()->deadline > end) break;
            Entry entry = *entries_.begin();
            entries_.erase(entries_.begin());
            work = entry.state->workToFire();
            // A timer with no work left to run is dropped without moving the clock or being
            // counted.
            if (!work) continue;
            clock_.advanceTo(entry.deadline);
            if (entry.interval > 0) {
                // The next deadline counts from the last one: every(2) started at 0 fires at 2 and
                // 4 during advance(5), then waits for 6. The new sequence number puts it behind
                // timers already waiting for the same instant.
                entry.deadline += entry.interval;
                entry.sequence = nextSequence_++;
                entries_.insert(std::move(entry));
            }
        }
        ++fired;
        (*work)();
    }
    clock_.advanceTo(end);
    return fired;
}

// The caller must hold mutex_.
void ManualTimerService::pruneCancelledLocked() const {
    std::erase_if(entries_, [](const Entry& entry) { return !entry.state->isActive(); });
}

std::size_t ManualTimerService::pendingCount() const {
    std::lock_guard lock(mutex_);
    pruneCancelledLocked();
    return entries_.size();
}

std::optional<double> ManualTimerService::nextDeadline() const {
    std::lock_guard lock(mutex_);
    pruneCancelledLocked();
    if (entries_.empty()) return std::nullopt;
    return entries_.begin()->deadline;
}

}  // namespace lumenvale
