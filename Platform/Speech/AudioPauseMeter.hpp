#pragma once
#include <cstdint>
#include <deque>
#include <span>

namespace lumenvale {

// The loudness of a session's audio in 10 ms frames, to tell a pause from a gap a decoder left between words over
// speech (filler or silence aligned to sounds). A pause is a run of frames well below the loud frames around it:
// what the voice detector hears as non-speech, whatever the level of the room's noise.
class AudioPauseMeter {
public:
    static constexpr std::int64_t frameSamples = 160;  // at 16 kHz
    static constexpr double framesPerSecond = 100;
    // Quiet frames lie this far below the loud level (the 90th percentile of the frames within loudReachSeconds of
    // the gap, which hold the words on either side of it); a reader's breath
    // between words of a sentence stays within it, the quiet between sentences falls below it.
    static constexpr double quietBelowLoudDecibels = 20;
    static constexpr double loudReachSeconds = 1.5;
    // Shortest run of quiet frames that makes a pause: gaps over speech hold at most a stop's closure (under
    // 0.12 s); a reader's pauses hold 0.12 s and more.
    static constexpr int minPauseFrames = 12;
    // Frames kept: more than the longest utterance a decode covers.
    static constexpr std::size_t keptFrames = 3000;

    // The next frame of the session's audio.
    void add(std::span<const std::int16_t> frame);
    // Whether the audio from `from` to `to` (session seconds, on frames) holds a pause. Frames before the kept ones or
    // not yet heard count as quiet, as a decode's own ends do.
    bool holdsPause(double from, double to) const;

private:
    std::deque<float> levels_;  // decibels
    std::int64_t firstFrame_ = 0;
};

}  // namespace lumenvale
