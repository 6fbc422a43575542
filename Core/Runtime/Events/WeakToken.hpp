#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumenvale {

// Tells work that outlives a call whether the object that started it still exists: the weak side of a
// WeakTokenOwner. Copyable and thread-safe; a default-constructed token is never alive.
//
// isAlive() is enough on the owner's own executor, where the owner cannot go meanwhile. Work on any other thread
// holds lock() while it uses the owner: the owner's teardown on another thread waits for it. Keep such work short
// and never wait inside it for the owner's thread.
class WeakToken {
public:
    // What a token and its owner share. Only WeakToken and WeakTokenOwner use its members.
    class State {
    public:
        bool isAlive() const noexcept { return alive_.load(std::memory_order_acquire); }
        bool acquire();
        void release() noexcept;
        // Marks the owner gone, then waits until no other thread holds a Lock.
        void invalidate();

    private:
        std::atomic<bool> alive_{true};
        std::mutex mutex_;
        std::condition_variable released_;
        std::vector<std::thread::id> holders_;
    };

    // Keeps the owner from being torn down (by another thread) while it lives. Empty, and false, when the owner
    // was already gone. It stays on the thread that took it: it cannot be copied or moved.
    class [[nodiscard]] Lock {
    public:
        Lock() = default;
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() {
            if (state_) state_->release();
        }
        explicit operator bool() const noexcept { return state_ != nullptr; }

    private:
        friend class WeakToken;
        explicit Lock(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    WeakToken() = default;
    explicit WeakToken(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool isAlive() const noexcept { return state_ && state_->isAlive(); }
    Lock lock() const;

private:
    std::shared_ptr<State> state_;
};

}  // namespace lumenvale
