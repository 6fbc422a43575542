#include "Core/Runtime/Executors/TimerHandle.hpp"

#include <utility>

namespace lumenvale {

TimerHandle::State::State(std::function<void()> work, bool repeating)
    : work_(std::make_shared<std::function<void()>>(std::move(work))), repeating_(repeating) {}

std::shared_ptr<std::function<void()>> TimerHandle::State::workToFire() {
    std::lock_guard lock(mutex_);
    if (repeating_) return work_;
    return std::exchange(work_, nullptr);
}

void TimerHandle::State::cancel() {
    std::shared_ptr<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = std::exchange(work_, nullptr);
    }
    // `dropped` dies here, outside the lock: what the work captured may cancel this very timer on destruction.
}

bool TimerHandle::State::isActive() const {
    std::lock_guard lock(mutex_);
    return work_ != nullptr;
}

void TimerHandle::cancel() const {
    if (state_) state_->cancel();
}

bool TimerHandle::isActive() const { return state_ && state_->isActive(); }

}  // namespace lumenvale
