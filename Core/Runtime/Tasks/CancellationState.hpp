#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace lumenvale {

// A one-way cancelled flag with callbacks, so a cancel wakes whatever the task waits on at once.
// Thread-safe. Callbacks run on the thread that cancels, outside any lock, exactly once.
class CancellationState {
public:
    using Callback = std::function<void()>;

    // Sets the flag and runs the callbacks; false when it was already cancelled.
    bool cancel();
    bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
    // Registers a callback for cancel() and returns its id for remove(). When already cancelled the callback
    // runs at once and the id is 0.
    std::uint64_t add(Callback callback);
    // Forgets a callback; unknown ids (0, already run, already removed) are fine.
    void remove(std::uint64_t id);

private:
    std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
    std::uint64_t nextId_ = 1;
    std::vector<std::pair<std::uint64_t, Callback>> callbacks_;
};

}  // namespace lumenvale
