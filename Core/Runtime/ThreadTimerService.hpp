#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Production timers without Qt: one timer thread waits for the next deadline on the steady clock and posts the
// work onto `target`, which must outlive the service. A timer cancelled after it was posted but before the
// executor ran it does not run. A repeating timer that fell behind skips the missed beats.
class ThreadTimerService final : public TimerService {
public:
    explicit ThreadTimerService(Executor& target);
    ~ThreadTimerService() override;
    ThreadTimerService(const ThreadTimerService&) = delete;
    ThreadTimerService& operator=(const ThreadTimerService&) = delete;

    TimerHandle after(double seconds, std::function<void()> work) override;
    TimerHandle every(double seconds, std::function<void()> work) override;

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Entry {
        TimePoint deadline;
        std::uint64_t sequence;
        std::chrono::steady_clock::duration interval;  // zero for a one-shot timer
        std::shared_ptr<TimerHandle::State> state;
        bool operator<(const Entry& other) const {
            return deadline != other.deadline ? deadline < other.deadline : sequence < other.sequence;
        }
    };
    TimerHandle schedule(double seconds, double interval, std::function<void()> work);
    void run();

    Executor& target_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::multiset<Entry> entries_;
    std::uint64_t nextSequence_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace lumenvale
