#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskResumption.hpp"

namespace lumenvale {

namespace detail {

template <class T>
class CompletionAwaiter {
public:
    using Deliver = std::function<void(T)>;

    CompletionAwaiter(std::function<void(Deliver)>& begin, std::function<void()>& onCancel)
        : begin_(begin), onCancel_(onCancel) {}

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        context_ = &contextOf(handle);
        auto resumption = std::make_shared<TaskResumption>(context_->shared_from_this(), handle, &cancelled_);
        registration_ = TaskResumption::fireOnCancellation(resumption, context_->cancellation(), onCancel_);
        if (!context_->cancellation().isCancelled()) {
            // The answer may come on any thread, before or after a cancellation; only the first resumes the task.
            begin_([slot = slot_, resumption](T value) {
                {
                    std::lock_guard lock(slot->mutex);
                    slot->value.emplace(std::move(value));
                }
                resumption->fire(false);
            });
        }
        resumption->arm();
    }

    T await_resume() {
        context_->cancellation().remove(registration_);
        if (cancelled_) throw CancellationError();
        std::lock_guard lock(slot_->mutex);
        return std::move(*slot_->value);
    }

private:
    struct Slot {
        std::mutex mutex;
        std::optional<T> value;
    };
    std::function<void(Deliver)>& begin_;
    std::function<void()>& onCancel_;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
    TaskContext* context_ = nullptr;
    bool cancelled_ = false;
    std::uint64_t registration_ = 0;
};

}  // namespace detail

// Awaits an operation that answers through a callback: `begin` starts it and receives the function to call with
// the answer, once, from any thread. The task resumes on its own executor. Cancelling the task ends the wait at
// once with CancellationError after running `onCancel`; a later answer is dropped. An operation that drops its
// callback without calling it lets the waiting task be freed.
template <class T>
Task<T> awaitCompletion(std::function<void(std::function<void(T)>)> begin, std::function<void()> onCancel = {}) {
    co_return co_await detail::CompletionAwaiter<T>(begin, onCancel);
}

}  // namespace lumenvale
