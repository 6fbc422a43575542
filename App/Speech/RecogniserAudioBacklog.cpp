/*
 * Queues captured buffers under one lock from hold() until a take finds the queue empty or clear()
 * ends the hold, while running totals track the seconds held and dropped.
 */
#include "App/Speech/RecogniserAudioBacklog.hpp"

#include <iterator>
#include <utility>

namespace lumenvale {

void RecogniserAudioBacklog::hold() {
    std::lock_guard lock(lock_);
    holding_ = true;
    buffers_.clear();
    heldSeconds_ = 0;
    droppedSeconds_ = 0;
    firstCapturedAt_.reset();
}

bool RecogniserAudioBacklog::offer(const AudioPCMBuffer& buffer, double capturedAt) {
    std::lock_guard lock(lock_);
    if (!holding_) return false;
    if (!firstCapturedAt_) firstCapturedAt_ = capturedAt;
    buffers_.push_back(buffer);
    heldSeconds_ += buffer.duration();
    // With a bound of 60 and 10-second buffers, the seventh makes 70, so the oldest goes and 60
    // stay; a single buffer longer than the bound is kept.
    while (heldSeconds_ > maxSeconds_ && buffers_.size() > 1) {
        const double dropped = buffers_.front().duration();
        buffers_.pop_front();
        heldSeconds_ -= dropped;
        droppedSeconds_ += dropped;
        *firstCapturedAt_ += dropped;
    }
    return true;
}

std::vector<AudioPCMBuffer> RecogniserAudioBacklog::takeOrRelease() {
    std::lock_guard lock(lock_);
    // Checking and releasing under the same lock leaves no gap for a buffer to be queued and then
    // stranded. A non-empty take keeps holding, so the caller must repeat until it gets nothing.
    if (buffers_.empty()) {
        holding_ = false;
        return {};
    }
    std::vector<AudioPCMBuffer> taken(std::make_move_iterator(buffers_.begin()), std::make_move_iterator(buffers_.end()));
    buffers_.clear();
    heldSeconds_ = 0;
    return taken;
}

void RecogniserAudioBacklog::clear() {
    std::lock_guard lock(lock_);
    // The dropped total and first capture time stay readable until the next hold().
    holding_ = false;
    buffers_.clear();
    heldSeconds_ = 0;
}

std::optional<double> RecogniserAudioBacklog::firstCapturedAt() const {
    std::lock_guard lock(lock_);
    return firstCapturedAt_;
}

double RecogniserAudioBacklog::droppedSeconds() const {
    std::lock_guard lock(lock_);
    return droppedSeconds_;
}

double RecogniserAudioBacklog::heldSeconds() const {
    std::lock_guard lock(lock_);
    return heldSeconds_;
}

}  // namespace lumenvale
