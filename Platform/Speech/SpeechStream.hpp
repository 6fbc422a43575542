#pragma once
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace lumenvale {

// A thread-safe, unboundedly buffered sequence between one producer and one consumer: the analyser's input
// (written by the capture side, read by the analyser) and its results (the other way round).
template <class T>
class SpeechStream {
public:
    // One step of the sequence: a value, or the end (with the error that ended it, if any).
    struct Element {
        std::optional<T> value;
        std::exception_ptr error;
        bool isEnd() const { return !value.has_value(); }
    };
    using Waiter = std::function<void(Element)>;

    // Buffers the value, or hands it to a waiting consumer on this thread. Ignored once finished.
    void yield(T value) {
        Waiter waiter;
        {
            std::lock_guard lock(mutex_);
            if (finished_) return;
            if (!waiter_) {
                buffer_.push_back(std::move(value));
                return;
            }
            waiter = std::exchange(waiter_, nullptr);
        }
        waiter(Element{std::move(value), nullptr});
    }

    // Ends the sequence after the values already buffered. Only the first call counts.
    void finish(std::exception_ptr error = nullptr) {
        Waiter waiter;
        {
            std::lock_guard lock(mutex_);
            if (finished_) return;
            finished_ = true;
            error_ = error;
            if (!waiter_) return;
            waiter = std::exchange(waiter_, nullptr);
        }
        waiter(Element{std::nullopt, error});
    }

    bool isFinished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }

    // Hands the next element to the waiter: at once when one is buffered or the sequence has ended, otherwise on
    // the thread of the next yield or finish. One waiter at a time; a second replaces the first.
    void next(Waiter waiter) {
        Element element;
        {
            std::lock_guard lock(mutex_);
            if (!buffer_.empty()) {
                element.value = std::move(buffer_.front());
                buffer_.pop_front();
            } else if (finished_) {
                element.error = error_;
            } else {
                waiter_ = std::move(waiter);
                return;
            }
        }
        waiter(std::move(element));
    }

    // Forgets a waiting consumer without calling it.
    void cancelWaiter() {
        Waiter dropped;
        std::lock_guard lock(mutex_);
        dropped = std::exchange(waiter_, nullptr);
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> buffer_;
    Waiter waiter_;
    bool finished_ = false;
    std::exception_ptr error_;
};

}  // namespace lumenvale
