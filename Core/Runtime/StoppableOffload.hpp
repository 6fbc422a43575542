#pragma once
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/ScopedCancellationCallback.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// offload for a blocking call that can stop early: cancelling the awaiting task requests a stop on the token
// the call receives (at once when the task is already cancelled), so a child process can be killed instead of
// waited for. The task still resumes only after the call returned.
template <class F>
auto offloadStoppable(Executor& worker, F blocking) -> Task<std::invoke_result_t<F&, std::stop_token>> {
    auto source = std::make_shared<std::stop_source>();
    const ScopedCancellationCallback stopOnCancel([source] { source->request_stop(); });
    auto call = [blocking = std::move(blocking), token = source->get_token()]() mutable { return blocking(token); };
    co_return co_await offload(worker, std::move(call));
}

}  // namespace lumenvale
