/*
 * Suspends a task until its timer fires or its cancellation does. Both paths share one
 * TaskResumption, and await_resume() then drops the timer and the registration and turns a
 * cancelled wait into CancellationError.
 */
#include "Core/Runtime/Tasks/SleepFor.hpp"

#include <cstdint>
#include <memory>

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/TaskResumption.hpp"

namespace lumenvale {

namespace {

class SleepAwaiter {
public:
    SleepAwaiter(TimerService& timers, double seconds) : timers_(timers), seconds_(seconds) {}

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        context_ = &detail::contextOf(handle);
        auto resumption = std::make_shared<detail::TaskResumption>(context_->shared_from_this(), handle, &cancelled_);
        timer_ = timers_.after(seconds_, [resumption] { resumption->fire(false); });
        // The callback holds its own copy of the timer handle, so it does not reach into the
        // awaiter.
        registration_ = detail::TaskResumption::fireOnCancellation(resumption, context_->cancellation(),
                                                                   [timer = timer_] { timer.cancel(); });
        // Comes last: await_resume() reads timer_ and registration_, so both are stored by now.
        resumption->arm();
    }

    void await_resume() {
        context_->cancellation().remove(registration_);
        timer_.cancel();
        if (cancelled_) throw CancellationError();
    }

private:
    TimerService& timers_;
    double seconds_;
    TaskContext* context_ = nullptr;
    TimerHandle timer_;
    std::uint64_t registration_ = 0;
    bool cancelled_ = false;
};

}  // namespace

Task<> sleepFor(TimerService& timers, double seconds) {
    checkCancellation();
    // Tested after the cancellation check, so a sleep of 0 seconds in a cancelled task still
    // throws.
    if (seconds <= 0) co_return;
    co_await SleepAwaiter(timers, seconds);
}

}  // namespace lumenvale
