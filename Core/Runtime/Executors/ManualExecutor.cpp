/*
 * Queues work from any thread and runs it when the owner asks, oldest first. post() appends under
 * the mutex and wakes waitForWork(), while runOne() takes one item out under the mutex and calls
 * it unlocked. A thread-local pointer names the executor whose work is running, which isCurrent()
 * reads.
 */
#include "Core/Runtime/Executors/ManualExecutor.hpp"

#include <utility>

namespace lumenvale {

namespace {
thread_local const ManualExecutor* runningExecutor = nullptr;
}

ManualExecutor::ManualExecutor() : ownerThread_(std::this_thread::get_id()) {}

ManualExecutor::~ManualExecutor() {
    // Destroying queued work can release tasks whose teardown posts again; keep going until nothing is left,
    // and never destroy work while holding the lock.
    for (;;) {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(queue_);
        }
        if (dropped.empty()) break;
    }
}

void ManualExecutor::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    queued_.notify_all();
}

// The pointer covers whichever thread is inside runOne(), the stored id the creating thread
// between items.
bool ManualExecutor::isCurrent() const { return runningExecutor == this || std::this_thread::get_id() == ownerThread_; }

bool ManualExecutor::runOne() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return false;
        work = std::move(queue_.front());
        queue_.pop_front();
    }
    // Restores the previous pointer even when the work throws, so nested runOne() calls, also of
    // different executors, unwind correctly.
    struct Running {
        const ManualExecutor* previous;
        explicit Running(const ManualExecutor* executor) : previous(runningExecutor) { runningExecutor = executor; }
        ~Running() { runningExecutor = previous; }
    } running(this);
    work();
    return true;
}

std::size_t ManualExecutor::runUntilIdle() {
    std::size_t count = 0;
    while (runOne()) ++count;
    return count;
}

std::size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool ManualExecutor::waitForWork(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // The predicate is checked first, so work queued before the call returns at once; the item
    // stays queued.
    return queued_.wait_until(lock, deadline, [this] { return !queue_.empty(); });
}

}  // namespace lumenvale
