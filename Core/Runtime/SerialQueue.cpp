/*
 * Lets a caller run work on the queue's thread and wait for it, with any exception carried back to
 * the caller.
 */
#include "Core/Runtime/Executors/SerialQueue.hpp"

#include <cassert>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace lumenvale {

// label_ is declared before thread_, so it copies the label before thread_ moves it away.
SerialQueue::SerialQueue(std::string label) : label_(label), thread_(1, std::move(label)) {}

bool SerialQueue::sync(const std::function<void()>& work) {
    if (isCurrent()) {
        assert(false && "SerialQueue::sync called from the queue itself");
        work();
        return true;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr failure;
    // Capturing this frame's locals by reference works because sync() waits for done before it
    // returns.
    const bool queued = thread_.tryPost([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Notifying under the lock keeps the waiter from returning and destroying doneSignal
        // during the call.
        std::lock_guard doneLock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    if (!queued) return false;
    std::unique_lock doneLock(doneMutex);
    doneSignal.wait(doneLock, [&] { return done; });
    if (failure) std::rethrow_exception(failure);
    return true;
}

}  // namespace lumenvale
