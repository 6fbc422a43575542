#pragma once
#include <functional>
#include <memory>
#include <mutex>

namespace lumenvale {

// Refers to one scheduled timer. Copies refer to the same timer; dropping a handle does not cancel it.
// cancel() is thread-safe and harmless after the timer fired or its service was destroyed.
class TimerHandle {
public:
    // What a handle and its service share. Services call the members below; nobody else needs them.
    class State {
    public:
        State(std::function<void()> work, bool repeating);
        // The work to run now, or null when cancelled; a one-shot timer gives its work up on the first call.
        std::shared_ptr<std::function<void()>> workToFire();
        // Drops the work (and what it captured) so nothing can run any more.
        void cancel();
        bool isActive() const;

    private:
        mutable std::mutex mutex_;
        std::shared_ptr<std::function<void()>> work_;
        const bool repeating_;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void cancel() const;
    // True until the timer was cancelled or, for a one-shot timer, has fired.
    bool isActive() const;

private:
    std::shared_ptr<State> state_;
};

}  // namespace lumenvale
