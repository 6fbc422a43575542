#pragma once
#include <cstddef>
#include <deque>
#include <span>
#include <utility>
#include <vector>

namespace lumenvale {

// Raises audio by a pre-gain and keeps every sample within a ceiling just below full scale. A look-ahead limiter:
// the gain starts to fall a few milliseconds before a peak arrives, so peaks are turned down smoothly instead of
// being clipped, and recovers over the release time. The output is delayed by latencyFrames(). Not thread-safe.
class PeakLimiter {
public:
    static constexpr float defaultCeiling = 0.989f;  // −0.1 dBFS

    PeakLimiter(double sampleRate, int channelCount, double lookaheadSeconds = 0.005, double releaseSeconds = 0.1,
                float ceiling = defaultCeiling);

    // Gain in dB applied before limiting.
    void setPreGain(float decibels);
    float preGain() const { return preGainDB_; }

    // Processes interleaved frames in place.
    void process(std::span<float> interleaved);
    // Forgets the audio held for the look-ahead and any gain reduction in progress.
    void reset();

    std::size_t latencyFrames() const { return lookahead_; }
    float ceiling() const { return ceiling_; }

private:
    const int channels_;
    const std::size_t lookahead_;
    const float ceiling_;
    const double releaseCoefficient_;
    float preGainDB_ = 0;
    float preGainLinear_ = 1;

    // Delay line of lookahead_ frames, written at head_.
    std::vector<float> delay_;
    std::size_t head_ = 0;
    // Gains each frame may have at most, over the last lookahead_ + 1 frames: (frame number, gain), increasing.
    std::deque<std::pair<std::size_t, float>> minimum_;
    std::size_t frameNumber_ = 0;
    double envelope_ = 1;
    // The last lookahead_ + 1 envelope values and their sum, averaged into the applied gain.
    std::vector<double> smoothing_;
    std::size_t smoothingHead_ = 0;
    double smoothingSum_ = 0;
};

}  // namespace lumenvale
