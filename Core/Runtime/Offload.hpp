#pragma once
#include <coroutine>
#include <memory>
#include <type_traits>
#include <utility>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskResult.hpp"
#include "Core/Runtime/Tasks/TaskResumption.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"

namespace lumenvale {

namespace detail {

template <class R, class F>
class OffloadAwaiter {
public:
    OffloadAwaiter(Executor& worker, F& blocking) : worker_(worker), blocking_(blocking) {}

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        auto resumption = std::make_shared<TaskResumption>(contextOf(handle).shared_from_this(), handle, nullptr);
        // The resumption keeps the task, and so this awaiter, alive until the call has returned.
        worker_.post([this, resumption] {
            captureResult(result_, blocking_);
            resumption->fire(false);
        });
        resumption->arm();
    }

    R await_resume() { return result_.take(); }

private:
    Executor& worker_;
    F& blocking_;
    TaskResult<R> result_;
};

}  // namespace detail

// Runs `blocking` on `worker` (a ThreadPool, or a SerialQueue to keep the calls in order) and resumes the
// awaiting task on its own executor with the result, or rethrows what `blocking` threw. The task waits for the
// call to return even when cancelled meanwhile, since the call may use the task's locals; check
// isCancelled() afterwards to drop a stale result.
// A worker that drops the call (a closed SerialQueue) leaves the task waiting until nothing refers to it any more.
// GCC 12 destroys a lambda written inside the co_await expression twice when its captures own anything: name
// such a lambda first and move it in (Tests/SourceRules checks this).
template <class F>
auto offload(Executor& worker, F blocking) -> Task<std::invoke_result_t<F&>> {
    co_return co_await detail::OffloadAwaiter<std::invoke_result_t<F&>, F>(worker, blocking);
}

// offload on the shared ThreadPool.
template <class F>
auto offload(F blocking) -> Task<std::invoke_result_t<F&>> {
    return offload(ThreadPool::shared(), std::move(blocking));
}

}  // namespace lumenvale
