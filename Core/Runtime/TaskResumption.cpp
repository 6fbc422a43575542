/*
 * Two events, fire() and arm(), meet under one mutex, and whichever comes second schedules the
 * coroutine through its context. A fire before arming is only recorded, and arm() then picks it
 * up. Later fires stop at fired_, so the first one alone decides what cancelledOut_ receives.
 */
#include "Core/Runtime/Tasks/TaskResumption.hpp"

#include <utility>

namespace lumenvale::detail {

TaskResumption::TaskResumption(std::shared_ptr<TaskContext> context, std::coroutine_handle<> handle, bool* cancelledOut)
    : context_(std::move(context)), handle_(handle), cancelledOut_(cancelledOut) {}

void TaskResumption::fire(bool byCancellation) {
    std::unique_lock lock(mutex_);
    if (fired_) return;
    fired_ = true;
    if (cancelledOut_) *cancelledOut_ = byCancellation;
    if (armed_) resumeNow(lock);
}

void TaskResumption::arm() {
    std::unique_lock lock(mutex_);
    armed_ = true;
    if (fired_) resumeNow(lock);
}

void TaskResumption::resumeNow(std::unique_lock<std::mutex>& lock) {
    // Taken into a local because the resumed task may drop this object's last owner; the reference
    // also ends here, so a spent resumption keeps no task alive.
    std::shared_ptr<TaskContext> context = std::move(context_);
    lock.unlock();
    if (context) context->scheduleResume(handle_);
}

std::uint64_t TaskResumption::fireOnCancellation(const std::shared_ptr<TaskResumption>& resumption,
                                                 CancellationState& cancellation, std::function<void()> alsoOnCancel) {
    return cancellation.add([weak = std::weak_ptr<TaskResumption>(resumption), alsoOnCancel = std::move(alsoOnCancel)] {
        if (auto strong = weak.lock()) strong->fire(true);
        if (alsoOnCancel) alsoOnCancel();
    });
}

}  // namespace lumenvale::detail
