/*
 * Suspends calls in pass while the gate is closed and resumes them from open or releaseOne.
 * Waiters queue in held_ in arrival order under mutex_. Cancelling a waiting call takes its waiter
 * out again through forget.
 */
#include "Platform/Translation/FakeTranslationGate.hpp"

#include <algorithm>

#include "Core/Runtime/Tasks/AwaitCompletion.hpp"

namespace lumenvale {

void FakeTranslationGate::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

void FakeTranslationGate::open() {
    decltype(held_) released;
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        released.swap(held_);
    }
    // Resumed after the lock is released, since a callback may lead back into the gate and
    // std::mutex is not recursive.
    for (const auto& waiter : released) waiter->resume(true);
}

bool FakeTranslationGate::releaseOne() {
    std::shared_ptr<Waiter> released;
    {
        std::lock_guard lock(mutex_);
        if (held_.empty()) return false;
        released = std::move(held_.front());
        held_.erase(held_.begin());
    }
    released->resume(true);
    return true;
}

bool FakeTranslationGate::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t FakeTranslationGate::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

Task<> FakeTranslationGate::pass() {
    if (isOpen()) co_return;
    auto waiter = std::make_shared<Waiter>();
    auto begin = [this, waiter](std::function<void(bool)> resume) {
        // The gate may have opened since isOpen answered, so hold checks again under the lock;
        // otherwise the call could queue after open had already emptied held_.
        if (!hold(waiter, resume)) resume(true);
    };
    auto onCancel = [this, waiter] { forget(waiter); };
    co_await awaitCompletion<bool>(std::move(begin), std::move(onCancel));
}

bool FakeTranslationGate::hold(const std::shared_ptr<Waiter>& waiter, std::function<void(bool)> resume) {
    std::lock_guard lock(mutex_);
    if (open_) return false;
    // A cancellation that came first has already resumed the call.
    if (waiter->cancelled) return true;
    waiter->resume = std::move(resume);
    held_.push_back(waiter);
    return true;
}

void FakeTranslationGate::forget(const std::shared_ptr<Waiter>& waiter) {
    // Declared before the lock, so if this is the last reference, the waiter and its callback are
    // destroyed after the mutex is released.
    std::shared_ptr<Waiter> dropped;
    std::lock_guard lock(mutex_);
    waiter->cancelled = true;
    const auto it = std::find(held_.begin(), held_.end(), waiter);
    if (it == held_.end()) return;
    dropped = std::move(*it);
    held_.erase(it);
}

}  // namespace lumenvale
