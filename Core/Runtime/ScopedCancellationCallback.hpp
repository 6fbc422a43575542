#pragma once
#include <cstdint>
#include <functional>

#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale {

// Runs `onCancel` when the running task is cancelled (at once when it already is), until this goes out of scope.
// Outside a task it does nothing. Create and destroy it on the task's own executor, inside the coroutine.
class ScopedCancellationCallback {
public:
    explicit ScopedCancellationCallback(std::function<void()> onCancel)
        : context_(TaskContext::current()), id_(context_ ? context_->cancellation().add(std::move(onCancel)) : 0) {}
    ~ScopedCancellationCallback() {
        if (context_) context_->cancellation().remove(id_);
    }
    ScopedCancellationCallback(const ScopedCancellationCallback&) = delete;
    ScopedCancellationCallback& operator=(const ScopedCancellationCallback&) = delete;

private:
    TaskContext* context_;
    std::uint64_t id_;
};

}  // namespace lumenvale
