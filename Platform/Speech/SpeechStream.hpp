#pragma once
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace lumenvale {

// A thread-safe buffered sequence between one producer and one consumer: the analyser's input (written by the
// capture side or a file reader, read by the analyser) and its results (the other way round). It never refuses a
// value; a producer that can wait keeps it short by watching the fill level and waiting for room.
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

    // Buffers the value, or hands it to a waiting consumer on this thread. Ignored once finished or abandoned.
    void yield(T value) {
        Waiter waiter;
        {
            std::lock_guard lock(mutex_);
            if (finished_ || abandoned_) return;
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
        std::function<void()> room;
        {
            std::lock_guard lock(mutex_);
            if (!buffer_.empty()) {
                element.value = std::move(buffer_.front());
                buffer_.pop_front();
                if (roomWaiter_ && buffer_.size() < roomLimit_) room = std::exchange(roomWaiter_, nullptr);
            } else if (finished_) {
                element.error = error_;
            } else {
                waiter_ = std::move(waiter);
                return;
            }
        }
        waiter(std::move(element));
        if (room) room();
    }

    // Takes out every value still buffered, leaving the sequence open: the consumer goes on with the next value
    // yielded. A producer waiting for room is let go.
    std::deque<T> takeBuffered() {
        std::deque<T> taken;
        std::function<void()> room;
        {
            std::lock_guard lock(mutex_);
            taken = std::exchange(buffer_, {});
            room = std::exchange(roomWaiter_, nullptr);
        }
        if (room) room();
        return taken;
    }

    // The sum of `weight` over the values buffered now.
    template <class F>
    double sumBuffered(F weight) const {
        std::lock_guard lock(mutex_);
        double sum = 0;
        for (const T& value : buffer_) sum += weight(value);
        return sum;
    }

    // Whether a consumer waits for the next value: one yielded now goes to it, not into the buffer.
    bool hasWaiter() const {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(waiter_);
    }

    // Forgets a waiting consumer without calling it.
    void cancelWaiter() {
        Waiter dropped;
        std::lock_guard lock(mutex_);
        dropped = std::exchange(waiter_, nullptr);
    }

    // Values buffered and not yet taken: how far the producer is ahead of the consumer.
    std::size_t bufferedCount() const {
        std::lock_guard lock(mutex_);
        return buffer_.size();
    }

    // Calls `room` once fewer than `limit` values are buffered, or the consumer has abandoned the sequence: at once
    // on this thread when that is so already, otherwise on the thread of the take that makes room. One producer
    // waits at a time; a second wait replaces the first.
    void whenBufferedBelow(std::size_t limit, std::function<void()> room) {
        {
            std::lock_guard lock(mutex_);
            if (buffer_.size() >= limit && !abandoned_) {
                roomWaiter_ = std::move(room);
                roomLimit_ = limit;
                return;
            }
        }
        room();
    }

    // Forgets a waiting producer without calling it.
    void cancelRoomWaiter() {
        std::function<void()> dropped;
        std::lock_guard lock(mutex_);
        dropped = std::exchange(roomWaiter_, nullptr);
    }

    // The consumer takes nothing more: a waiting consumer is forgotten, buffered values are dropped, later ones
    // are ignored and a producer waiting for room is let go.
    void abandon() {
        Waiter dropped;
        std::deque<T> droppedValues;
        std::function<void()> room;
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
            dropped = std::exchange(waiter_, nullptr);
            droppedValues = std::exchange(buffer_, {});
            room = std::exchange(roomWaiter_, nullptr);
        }
        if (room) room();
    }

    bool isAbandoned() const {
        std::lock_guard lock(mutex_);
        return abandoned_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> buffer_;
    Waiter waiter_;
    std::function<void()> roomWaiter_;
    std::size_t roomLimit_ = 0;
    bool finished_ = false;
    bool abandoned_ = false;
    std::exception_ptr error_;
};

}  // namespace lumenvale
