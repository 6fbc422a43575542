#include "Core/Runtime/Events/WeakToken.hpp"

#include <algorithm>

namespace lumenvale {

bool WeakToken::State::acquire() {
    std::lock_guard lock(mutex_);
    if (!isAlive()) return false;
    holders_.push_back(std::this_thread::get_id());
    return true;
}

void WeakToken::State::release() noexcept {
    {
        std::lock_guard lock(mutex_);
        holders_.erase(std::find(holders_.begin(), holders_.end(), std::this_thread::get_id()));
    }
    released_.notify_all();
}

void WeakToken::State::invalidate() {
    std::unique_lock lock(mutex_);
    alive_.store(false, std::memory_order_release);
    // A Lock held by this very thread (work that ends up destroying its owner) cannot be waited for.
    const std::thread::id self = std::this_thread::get_id();
    released_.wait(lock,
                   [&] { return std::all_of(holders_.begin(), holders_.end(), [&](auto id) { return id == self; }); });
}

WeakToken::Lock WeakToken::lock() const {
    if (!state_ || !state_->acquire()) return Lock();
    return Lock(state_);
}

}  // namespace lumenvale
