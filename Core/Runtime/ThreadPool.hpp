#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Core/Runtime/Executors/Executor.hpp"

namespace lumenvale {

// Worker threads for blocking calls (offload runs on shared() unless told otherwise). With one thread it runs
// work in FIFO order, which is what SerialQueue is built on; with more, in any order across threads.
class ThreadPool final : public Executor {
public:
    // What a thread does once it has run work and then found none for `after`: by default it hands its allocator
    // cache back (most of the program's pools wait far longer than they work). A thread given work more often than
    // that never does it, so a busy queue keeps its cache and pays nothing: the recording's writer, given work each
    // second while listening, waited just past one second now and then.
    struct IdleRelease {
        std::chrono::milliseconds after{2000};
        std::function<void()> release;
    };
    static IdleRelease allocatorCacheRelease();

    // `label` names the threads for debuggers (Linux keeps the first 15 bytes).
    ThreadPool(std::size_t threadCount, std::string label, IdleRelease idle = allocatorCacheRelease());
    // Closes.
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Drops the work when the pool is closed.
    void post(std::function<void()> work) override;
    // Like post(), telling whether the work was queued.
    bool tryPost(std::function<void()> work);
    // True on any of the pool's threads.
    bool isCurrent() const override;

    // Stops taking work, lets everything queued before run, then joins the threads. Called from one of the
    // pool's own threads it does not wait; the destructor joins later.
    void close();

    // The process-wide pool. It is never destroyed, so leaving the process never waits on a worker stuck in a
    // blocking call.
    static ThreadPool& shared();

private:
    void run();

    const std::string label_;
    const IdleRelease idle_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool closed_ = false;
    std::mutex joinMutex_;
    std::vector<std::thread> threads_;
};

}  // namespace lumenvale
