#pragma once
#include <coroutine>
#include <memory>

#include "Core/Runtime/Tasks/CancellationState.hpp"
#include "Core/Runtime/Executors/Executor.hpp"

namespace lumenvale {

// What a spawned task and every task it awaits share: the executor all of them resume on, and one cancellation.
// It owns the spawned coroutine; whoever will resume the task (a timer, a worker, an awaited task) holds it, so
// a task nobody can resume any more is freed, and a waiting task whose handle was dropped still finishes.
class TaskContext : public std::enable_shared_from_this<TaskContext> {
public:
    explicit TaskContext(Executor& executor) : executor_(executor) {}
    virtual ~TaskContext() = default;
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;

    Executor& executor() const { return executor_; }
    CancellationState& cancellation() { return cancellation_; }

    // Posts a resume of `handle` (this task's coroutine or one it awaits) to the executor.
    void scheduleResume(std::coroutine_handle<> handle);
    // The spawned coroutine reached its end; called from its final suspension.
    virtual void rootFinished() noexcept = 0;

    // The task being resumed on this thread, or null outside tasks.
    static TaskContext* current();

protected:
    // Runs on the executor after each resume returned.
    virtual void afterResume() noexcept = 0;

private:
    Executor& executor_;
    CancellationState cancellation_;
};

// The running task's own cancellation flag (false outside tasks).
bool isCancelled();
// Throws CancellationError when the running task was cancelled.
void checkCancellation();

}  // namespace lumenvale
