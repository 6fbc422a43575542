/*
 * Runs each registered callback once on cancellation: cancel() sets the flag and takes the list
 * under one lock, so a callback racing in through add() is either in that list or called by add()
 * itself.
 */
#include "Core/Runtime/Tasks/CancellationState.hpp"

#include <algorithm>

namespace lumenvale {

bool CancellationState::cancel() {
    std::vector<std::pair<std::uint64_t, Callback>> callbacks;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_.load(std::memory_order_relaxed)) return false;
        cancelled_.store(true, std::memory_order_release);
        callbacks.swap(callbacks_);
    }
    // Called with the mutex released, so a callback may use add() or remove() on this object.
    for (auto& [id, callback] : callbacks) callback();
    return true;
}

std::uint64_t CancellationState::add(Callback callback) {
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_.load(std::memory_order_relaxed)) {
            const std::uint64_t id = nextId_++;
            callbacks_.emplace_back(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationState::remove(std::uint64_t id) {
    // Declared before the lock, so the callback's captures are destroyed after the mutex is
    // released.
    Callback dropped;
    std::lock_guard lock(mutex_);
    const auto it =
        std::find_if(callbacks_.begin(), callbacks_.end(), [id](const auto& entry) { return entry.first == id; });
    if (it == callbacks_.end()) return;
    dropped = std::move(it->second);
    callbacks_.erase(it);
}

}  // namespace lumenvale
