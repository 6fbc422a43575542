#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "Core/Runtime/Executors/Executor.hpp"

namespace lumenvale {

// The main executor of tests: posted work waits until the test runs it, on the test's own thread.
// isCurrent() is true on the thread that created it and while it runs work. Work still queued when it is
// destroyed is destroyed without running.
class ManualExecutor final : public Executor {
public:
    ManualExecutor();
    ~ManualExecutor() override;
    ManualExecutor(const ManualExecutor&) = delete;
    ManualExecutor& operator=(const ManualExecutor&) = delete;

    void post(std::function<void()> work) override;
    bool isCurrent() const override;

    // Runs the oldest queued item; false when nothing was queued.
    bool runOne();
    // Runs queued work, including work queued meanwhile, until the queue is empty; returns how many ran.
    std::size_t runUntilIdle();
    std::size_t pendingCount() const;
    // Blocks until work is queued or `deadline` passes, as an event loop sleeps between events; true when work waits.
    bool waitForWork(std::chrono::steady_clock::time_point deadline);

private:
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> queue_;
    std::thread::id ownerThread_;
};

}  // namespace lumenvale
