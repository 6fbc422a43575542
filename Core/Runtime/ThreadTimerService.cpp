/*
 * A single thread sleeps until the earliest deadline in an ordered set, then posts that timer's
 * work to the target executor. Both after() and every() go through schedule(), which inserts an
 * entry and wakes the thread to look again. The set, the sequence counter and the stop flag share
 * one mutex, while each timer's cancelled state lives in the object its handle shares.
 */
#include "Core/Runtime/Executors/ThreadTimerService.hpp"

#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <utility>

namespace lumenvale {

namespace {
std::chrono::steady_clock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(seconds, 0.0)));
}
}  // namespace

ThreadTimerService::ThreadTimerService(Executor& target) : target_(target) {
    thread_ = std::thread([this] { run(); });
}

ThreadTimerService::~ThreadTimerService() {
    std::multiset<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Swapped out so the cancels below run without the mutex, after the thread has ended;
        // destroying captured work may call back into other code.
        entries.swap(entries_);
    }
    wake_.notify_one();
    thread_.join();
    for (const auto& entry : entries) entry.state->cancel();
}

TimerHandle ThreadTimerService::after(double seconds, std::function<void()> work) {
    return schedule(seconds, 0, std::move(work));
}

TimerHandle ThreadTimerService::every(double seconds, std::function<void()> work) {
    assert(seconds > 0 && "a repeating timer needs a positive interval");
    // The floor keeps the interval above zero even where asserts are compiled out, because zero
    // marks a one-shot timer.
    return schedule(seconds, std::max(seconds, 1e-6), std::move(work));
}

TimerHandle ThreadTimerService::schedule(double seconds, double interval, std::function<void()> work) {
    auto state = std::make_shared<TimerHandle::State>(std::move(work), interval > 0);
    {
        std::lock_guard lock(mutex_);
        entries_.insert(Entry{std::chrono::steady_clock::now() + toDuration(seconds), nextSequence_++,
                              toDuration(interval), state});
    }
    // The new entry may be due before the one the thread is sleeping for.
    wake_.notify_one();
    return TimerHandle(state);
}

void ThreadTimerService::run() {
    pthread_setname_np(pthread_self(), "Lumenvale.Timer");
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (entries_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (entries_.begin()->deadline > now) {
            // May also return early, on a notify or spuriously, so the loop starts over and reads
            // the earliest entry afresh.
            wake_.wait_until(lock, entries_.begin()->deadline);
            continue;
        }
        Entry entry = *entries_.begin();
        entries_.erase(entries_.begin());
        if (!entry.state->isActive()) continue;
        if (entry.interval.count() > 0) {
            entry.deadline += entry.interval;
            // With a 1 s interval and a deadline of 10, waking at 10.2 gives 11 and keeps the
            // rhythm. Waking at 13.5 finds 11 already past and restarts from now, at 14.5, instead
            // of firing a burst.
            if (entry.deadline <= now) entry.deadline = now + entry.interval;
            // A fresh sequence number places it behind timers already set for the same instant.
            entry.sequence = nextSequence_++;
            entries_.insert(entry);
        }
        // Posting unlocked lets the work schedule timers without deadlock, even on an executor
        // that runs it inline.
        lock.unlock();
        // Cancellation is checked again on the executor, so cancel() there stops a timer already posted.
        target_.post([state = std::move(entry.state)] {
            if (auto work = state->workToFire()) (*work)();
        });
        lock.lock();
    }
}

}  // namespace lumenvale
