#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Core/Runtime/Tasks/CancellationState.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale::detail {

// Resumes a suspended task exactly once, from whichever comes first: the awaited event or a cancellation.
// Until then it keeps the task alive. An awaiter creates it, hands it out, and calls arm() as its last act in
// await_suspend, so the task cannot resume (maybe on another thread) while await_suspend still runs.
class TaskResumption {
public:
    // `cancelledOut`, when given, lives in the suspended frame and learns which side won.
    TaskResumption(std::shared_ptr<TaskContext> context, std::coroutine_handle<> handle, bool* cancelledOut);

    void fire(bool byCancellation);
    void arm();

    // Makes a cancellation of `cancellation` fire `resumption` (then run `alsoOnCancel`). Holds the resumption
    // weakly, so a registration never keeps a task alive. Returns the id to remove once resumed.
    static std::uint64_t fireOnCancellation(const std::shared_ptr<TaskResumption>& resumption,
                                            CancellationState& cancellation, std::function<void()> alsoOnCancel = {});

private:
    void resumeNow(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    bool armed_ = false;
    bool fired_ = false;
    std::shared_ptr<TaskContext> context_;
    std::coroutine_handle<> handle_;
    bool* cancelledOut_;
};

}  // namespace lumenvale::detail
