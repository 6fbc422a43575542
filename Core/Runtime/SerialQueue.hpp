#pragma once
#include <functional>
#include <string>
#include <utility>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"

namespace lumenvale {

// A private thread that runs posted work one item at a time in FIFO order (file writers use one each).
//
// - post()/async() after close() drop the work: the queue no longer runs anything.
// - sync() runs work on the queue and waits for it; an exception it throws reaches the caller. Calling sync()
//   from the queue's own thread would wait on itself: it is a programming error (asserted in debug builds; a
//   release build runs the work inline instead of deadlocking).
// - close() lets everything queued before it run, then stops the thread; the destructor closes. Called from the
//   queue itself, close() does not wait: the queue stops after the current item and what was queued before.
class SerialQueue final : public Executor {
public:
    explicit SerialQueue(std::string label);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> work) override { thread_.post(std::move(work)); }
    bool isCurrent() const override { return thread_.isCurrent(); }

    void async(std::function<void()> work) { thread_.post(std::move(work)); }
    // Returns false (running nothing) when the queue is already closed.
    bool sync(const std::function<void()>& work);
    void close() { thread_.close(); }
    const std::string& label() const { return label_; }

private:
    const std::string label_;
    ThreadPool thread_;
};

}  // namespace lumenvale
