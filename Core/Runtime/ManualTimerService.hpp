#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {

// Timers on virtual time for tests: nothing fires until advance() moves the clock. Work runs inside advance(),
// on the caller's thread.
class ManualTimerService final : public TimerService {
public:
    explicit ManualTimerService(VirtualClock& clock);
    ~ManualTimerService() override;
    ManualTimerService(const ManualTimerService&) = delete;
    ManualTimerService& operator=(const ManualTimerService&) = delete;

    TimerHandle after(double seconds, std::function<void()> work) override;
    TimerHandle every(double seconds, std::function<void()> work) override;

    // Moves the clock forward by seconds, firing every timer that falls due on the way in deadline order (first
    // scheduled first among equal deadlines), with the clock set to each deadline as it fires. Timers scheduled
    // by fired work fire too when they fall due before the end. advance(0) fires what is due now.
    // Returns how many fired.
    std::size_t advance(double seconds);
    // The same up to a monotonic instant (an earlier instant fires only what is already due). Firing up to an
    // exact instant cannot be written as an advance without rounding.
    std::size_t advanceTo(double monotonicInstant);
    // Live timers still waiting.
    std::size_t pendingCount() const;
    // Monotonic deadline of the next live timer.
    std::optional<double> nextDeadline() const;

private:
    struct Entry {
        double deadline;
        std::uint64_t sequence;
        double interval;  // 0 for a one-shot timer
        std::shared_ptr<TimerHandle::State> state;
        bool operator<(const Entry& other) const {
            return deadline != other.deadline ? deadline < other.deadline : sequence < other.sequence;
        }
    };
    TimerHandle schedule(double seconds, double interval, std::function<void()> work);
    void pruneCancelledLocked() const;

    VirtualClock& clock_;
    mutable std::mutex mutex_;
    mutable std::multiset<Entry> entries_;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace lumenvale
