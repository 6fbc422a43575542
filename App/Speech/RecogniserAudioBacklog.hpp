#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "Core/Audio/AudioPCMBuffer.hpp"

namespace lumenvale {

// Captured audio kept in order for a recogniser that is still getting ready (a model loading on a busy machine
// takes seconds), so that what is said from the click on is transcribed once it is: the capture starts at once and
// the caption catches up. Bounded by `maxSeconds`; past it the oldest audio goes and is counted. Thread-safe: the
// capture thread offers buffers while the main executor takes them.
class RecogniserAudioBacklog {
public:
    explicit RecogniserAudioBacklog(double maxSeconds) : maxSeconds_(maxSeconds) {}

    // Keeps every buffer offered from now on, until a take finds nothing left. Forgets what an earlier hold left.
    void hold();
    // From the capture thread: keeps the buffer and returns true while holding; false once released, when the
    // buffer belongs to the recogniser directly. `capturedAt` is the wall-clock moment its first sample was heard.
    bool offer(const AudioPCMBuffer& buffer, double capturedAt);
    // What is held, oldest first. When nothing is, the hold ends: buffers offered after it go to the recogniser
    // directly, and they come after everything taken before, since the one who takes has handed those on first.
    std::vector<AudioPCMBuffer> takeOrRelease();
    // Drops what is held and ends the hold (a start that failed, a stop).
    void clear();

    // When the first sample held since hold() was captured, past audio dropped for the bound.
    std::optional<double> firstCapturedAt() const;
    // Seconds of audio dropped for the bound since hold().
    double droppedSeconds() const;
    // Seconds of audio held now.
    double heldSeconds() const;

private:
    mutable std::mutex lock_;
    const double maxSeconds_;
    bool holding_ = false;
    std::deque<AudioPCMBuffer> buffers_;
    double heldSeconds_ = 0;
    double droppedSeconds_ = 0;
    std::optional<double> firstCapturedAt_;
};

}  // namespace lumenvale
