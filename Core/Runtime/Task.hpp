#pragma once
#include <coroutine>
#include <utility>

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Runtime/Tasks/TaskPromise.hpp"

namespace lumenvale {

namespace detail {
template <class T>
class TaskState;
}

// A lazy coroutine: nothing runs until it is spawned (TaskHandle.hpp) or awaited by a running task. An awaited
// task runs on its awaiter's executor, shares its cancellation, and hands back its value or exception.
//
// Inside a task, await only Tasks and this kit's awaitables (sleepFor, offload, TaskHandle::value()): they know
// to resume on the task's executor. A coroutine lambda's captures die with the lambda object, so pass what the
// body needs as parameters, or give spawn() the lambda itself, which it keeps alive until the task ends.
template <class T = void>
class [[nodiscard]] Task {
public:
    using value_type = T;
    struct promise_type : detail::TaskPromise<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() {
        if (handle_) handle_.destroy();
    }

    // Starts the awaited task on the awaiting one's executor and context; the awaiter resumes when it ends.
    class Awaiter {
    public:
        explicit Awaiter(std::coroutine_handle<promise_type> child) : child_(child) {}
        bool await_ready() const noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> parent) noexcept {
            child_.promise().context = &detail::contextOf(parent);
            child_.promise().continuation = parent;
            return child_;
        }
        T await_resume() { return child_.promise().result.take(); }

    private:
        std::coroutine_handle<promise_type> child_;
    };
    Awaiter operator co_await() && noexcept { return Awaiter(handle_); }

private:
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    template <class>
    friend class detail::TaskState;

    std::coroutine_handle<promise_type> handle_;
};

}  // namespace lumenvale
