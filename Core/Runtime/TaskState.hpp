/*
 * Owns a spawned coroutine from start() to the destruction of its frame and keeps the outcome for
 * others to read. When the coroutine reaches its final suspend point, rootFinished() moves the
 * result here, marks the state done and fires the waiters. The frame is destroyed later, in
 * afterResume() or the destructor. One mutex guards the done flag, the result and the waiter list,
 * so a waiter is either registered before completion and fired, or refused.
 */
#pragma once
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Runtime/Tasks/TaskResult.hpp"
#include "Core/Runtime/Tasks/TaskResumption.hpp"

namespace lumenvale::detail {

// A spawned task: its coroutine, how it ended, and the tasks waiting for that.
template <class T>
class TaskState final : public TaskContext {
public:
    TaskState(Executor& executor, Task<T> task, std::shared_ptr<void> keepAlive)
        : TaskContext(executor), handle_(std::exchange(task.handle_, {})), keepAlive_(std::move(keepAlive)) {
        assert(handle_ && "spawning an empty Task");
        handle_.promise().context = this;
    }
    ~TaskState() override { releaseCoroutine(); }

    void start() { scheduleResume(handle_); }

    bool isDone() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    // Precondition: isDone().
    T result() const {
        std::lock_guard lock(mutex_);
        return result_.get();
    }
    // False (nothing registered) when the task already finished.
    bool addWaiter(std::shared_ptr<TaskResumption> waiter, std::uint64_t& id) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        id = nextWaiterId_++;
        waiters_.emplace_back(id, std::move(waiter));
        return true;
    }
    void removeWaiter(std::uint64_t id) {
        // Declared before the lock so it is destroyed after the unlock: dropping the last
        // reference to a resumption can release a context and run arbitrary destructors.
        std::shared_ptr<TaskResumption> dropped;
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(waiters_.begin(), waiters_.end(), [id](const auto& w) { return w.first == id; });
        if (it == waiters_.end()) return;
        dropped = std::move(it->second);
        waiters_.erase(it);
    }

    void rootFinished() noexcept override {
        std::vector<std::pair<std::uint64_t, std::shared_ptr<TaskResumption>>> waiters;
        {
            std::lock_guard lock(mutex_);
            // The promise dies with the frame, so the result has to move out before done_ lets
            // readers in.
            result_ = std::move(handle_.promise().result);
            done_ = true;
            waiters.swap(waiters_);
        }
        // Fired outside the lock, since a resumed waiter may call result(), which takes the same
        // mutex.
        for (auto& [id, waiter] : waiters) waiter->fire(false);
    }

protected:
    void afterResume() noexcept override {
        // rootFinished() still runs inside the frame's final await_suspend, so the frame cannot be
        // destroyed there. A task that merely suspended is not done and keeps its frame.
        if (isDone()) releaseCoroutine();
    }

private:
    // The frame first: its parameters may refer to what keepAlive_ holds.
    void releaseCoroutine() {
        // The handle is cleared before destroy(), so the destructor's later call finds nothing to
        // destroy twice.
        if (handle_) std::exchange(handle_, {}).destroy();
        keepAlive_.reset();
    }

    mutable std::mutex mutex_;
    bool done_ = false;
    TaskResult<T> result_;
    std::uint64_t nextWaiterId_ = 1;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<TaskResumption>>> waiters_;
    std::coroutine_handle<typename Task<T>::promise_type> handle_;
    std::shared_ptr<void> keepAlive_;
};

}  // namespace lumenvale::detail
