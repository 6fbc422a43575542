#pragma once
#include <concepts>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskState.hpp"

namespace lumenvale {

// A spawned task. Copies refer to the same task; dropping every handle neither cancels nor leaks it: a task
// that can still be resumed runs to its end, one that cannot (its timer service or executor is gone) is freed.
//
// Lifetime rule: the executor outlives every task spawned on it, and an object that stores handles of tasks
// using it cancels them in its destructor (then the tasks only resume to throw CancellationError, never touching
// the object again). Coroutines must not outlive the objects they use.
template <class T = void>
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    bool isValid() const { return state_ != nullptr; }
    // Cooperative: the task's current and later sleeps and awaits end with CancellationError; what it runs
    // between them continues. Harmless on an empty, finished or already cancelled handle.
    void cancel() const {
        if (state_) state_->cancellation().cancel();
    }
    bool isCancelled() const { return state_ && state_->cancellation().isCancelled(); }
    bool isDone() const { return state_ && state_->isDone(); }

    // Awaits the end of the task from another task and gives its value (or rethrows its exception). Cancelling
    // the awaiting task ends the wait with CancellationError and leaves this task running.
    Task<T> value() const {
        if (!state_) throw std::logic_error("awaiting an empty TaskHandle");
        return join(state_);
    }
    // The value of a finished task, or its exception rethrown; throws std::logic_error before it finished.
    T result() const {
        if (!isDone()) throw std::logic_error("the task has not finished");
        return state_->result();
    }

private:
    class JoinAwaiter {
    public:
        explicit JoinAwaiter(std::shared_ptr<detail::TaskState<T>> target) : target_(std::move(target)) {}
        bool await_ready() const { return target_->isDone(); }
        template <class Promise>
        bool await_suspend(std::coroutine_handle<Promise> handle) {
            context_ = &detail::contextOf(handle);
            auto resumption =
                std::make_shared<detail::TaskResumption>(context_->shared_from_this(), handle, &cancelled_);
            if (!target_->addWaiter(resumption, waiterId_)) return false;
            registration_ = detail::TaskResumption::fireOnCancellation(resumption, context_->cancellation());
            resumption->arm();
            return true;
        }
        T await_resume() {
            if (context_) {
                context_->cancellation().remove(registration_);
                target_->removeWaiter(waiterId_);
            }
            // A wait that was cancelled ends with CancellationError even when the awaited task finished on another
            // thread in the meantime: which of the two resumed first must not decide the outcome.
            if (cancelled_ || (context_ && context_->cancellation().isCancelled())) throw CancellationError();
            return target_->result();
        }

    private:
        std::shared_ptr<detail::TaskState<T>> target_;
        TaskContext* context_ = nullptr;
        bool cancelled_ = false;
        std::uint64_t waiterId_ = 0;
        std::uint64_t registration_ = 0;
    };

    static Task<T> join(std::shared_ptr<detail::TaskState<T>> target) {
        co_return co_await JoinAwaiter(std::move(target));
    }

    std::shared_ptr<detail::TaskState<T>> state_;
};

// Starts `task` on `executor`: its first step runs when the executor next runs work, never inside spawn().
template <class T>
TaskHandle<T> spawn(Executor& executor, Task<T> task) {
    auto state = std::make_shared<detail::TaskState<T>>(executor, std::move(task), nullptr);
    state->start();
    return TaskHandle<T>(std::move(state));
}

namespace detail {
template <class>
inline constexpr bool isTask = false;
template <class T>
inline constexpr bool isTask<Task<T>> = true;
}  // namespace detail

// Calls `makeTask` (typically a coroutine lambda) and spawns the task it returns, keeping the callable, and so
// its captures, alive until the task has ended.
template <class F>
requires std::invocable<F&> && detail::isTask<std::invoke_result_t<F&>>
auto spawn(Executor& executor, F makeTask) -> TaskHandle<typename std::invoke_result_t<F&>::value_type> {
    using T = typename std::invoke_result_t<F&>::value_type;
    auto keeper = std::make_shared<F>(std::move(makeTask));
    auto state = std::make_shared<detail::TaskState<T>>(executor, (*keeper)(), keeper);
    state->start();
    return TaskHandle<T>(std::move(state));
}

}  // namespace lumenvale
