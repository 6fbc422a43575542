#pragma once
#include <coroutine>
#include <exception>
#include <utility>

#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Runtime/Tasks/TaskResult.hpp"

namespace lumenvale::detail {

// The part of every Task's promise that awaiters rely on: the shared context and who awaits this coroutine.
struct TaskPromiseBase {
    TaskContext* context = nullptr;
    std::coroutine_handle<> continuation;  // null for the spawned coroutine itself

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            TaskPromiseBase& promise = handle.promise();
            if (promise.continuation) return promise.continuation;
            promise.context->rootFinished();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
};

template <class T>
struct TaskPromise : TaskPromiseBase {
    TaskResult<T> result;
    void return_value(T value) { result.setValue(std::move(value)); }
    void unhandled_exception() noexcept { result.setException(std::current_exception()); }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    TaskResult<void> result;
    void return_void() {}
    void unhandled_exception() noexcept { result.setException(std::current_exception()); }
};

// The context of the task that is suspending in an awaiter.
template <class Promise>
TaskContext& contextOf(std::coroutine_handle<Promise> handle) {
    static_assert(std::is_base_of_v<TaskPromiseBase, Promise>, "only a Task can await this");
    return *handle.promise().context;
}

}  // namespace lumenvale::detail
