/*
 * Runs queued work on a fixed set of threads that share one deque, one mutex and one condition
 * variable. tryPost() appends and wakes one thread; run() takes from the front and calls the work
 * with the mutex released. Closing only sets a flag and wakes the threads, which drain the queue
 * before they leave. A second mutex covers joining, so several callers may close at once and each
 * thread is joined once.
 */
#include "Core/Runtime/Executors/ThreadPool.hpp"

#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <utility>

#include "Core/Runtime/AllocatorControl.hpp"

namespace lumenvale {

namespace {
thread_local const ThreadPool* currentPool = nullptr;
}

ThreadPool::IdleRelease ThreadPool::allocatorCacheRelease() { return {.release = AllocatorControl::threadGoesIdle}; }

ThreadPool::ThreadPool(std::size_t threadCount, std::string label, IdleRelease idle)
    : label_(std::move(label)), idle_(std::move(idle)) {
    // A pool with no threads would accept work and never run it.
    threadCount = std::max<std::size_t>(threadCount, 1);
    threads_.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) threads_.emplace_back([this] { run(); });
}

ThreadPool::~ThreadPool() {
    assert(!isCurrent() && "a ThreadPool cannot be destroyed from one of its own threads");
    close();
    std::lock_guard joinLock(joinMutex_);
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void ThreadPool::post(std::function<void()> work) { tryPost(std::move(work)); }

bool ThreadPool::tryPost(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
    return true;
}

bool ThreadPool::isCurrent() const { return currentPool == this; }

void ThreadPool::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
    // A thread cannot join itself, so a close from a worker only signals.
    if (isCurrent()) return;
    std::lock_guard joinLock(joinMutex_);
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

ThreadPool& ThreadPool::shared() {
    // Blocking calls (child processes, file I/O) dominate, so keep a few threads even on a small machine.
    static ThreadPool* pool = new ThreadPool(std::max(4u, std::thread::hardware_concurrency()), "Lumenvale.Worker");
    return *pool;
}

void ThreadPool::run() {
    currentPool = this;
    // Linux refuses names over 15 bytes plus the terminator instead of cutting them:
    // "Lumenvale.Worker" has 16 and becomes "Lumenvale.Worke".
    pthread_setname_np(pthread_self(), label_.substr(0, 15).c_str());
    const auto ready = [this] { return closed_ || !queue_.empty(); };
    bool workedSinceRelease = false;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            // One timed wait after work, so a thread that waits on releases once per quiet stretch, not per wake.
            if (workedSinceRelease && idle_.release && !wake_.wait_for(lock, idle_.after, ready)) {
                workedSinceRelease = false;
                // The release runs unlocked so other threads can post and take work meanwhile. The
                // wait below checks the queue again, so work posted during it is not missed.
                lock.unlock();
                idle_.release();
                lock.lock();
            }
            wake_.wait(lock, ready);
            // The wait ended with an empty queue, which can only mean closed; while work remains,
            // a closed pool keeps running it.
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        workedSinceRelease = true;
    }
}

}  // namespace lumenvale
