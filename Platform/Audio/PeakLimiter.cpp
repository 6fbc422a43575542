#include "Platform/Audio/PeakLimiter.hpp"

#include <algorithm>
#include <cmath>

namespace lumenvale {

PeakLimiter::PeakLimiter(double sampleRate, int channelCount, double lookaheadSeconds, double releaseSeconds,
                         float ceiling)
    : channels_(std::max(channelCount, 1)),
      lookahead_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(lookaheadSeconds * sampleRate)))),
      ceiling_(ceiling),
      releaseCoefficient_(1.0 - std::exp(-1.0 / std::max(releaseSeconds * sampleRate, 1.0))) {
    reset();
}

void PeakLimiter::setPreGain(float decibels) {
    preGainDB_ = decibels;
    preGainLinear_ = std::pow(10.0f, decibels / 20.0f);
}

void PeakLimiter::reset() {
    delay_.assign(lookahead_ * static_cast<std::size_t>(channels_), 0.0f);
    head_ = 0;
    minimum_.clear();
    frameNumber_ = 0;
    envelope_ = 1;
    smoothing_.assign(lookahead_ + 1, 1.0);
    smoothingHead_ = 0;
    smoothingSum_ = static_cast<double>(lookahead_ + 1);
}

// Why no sample can pass the ceiling: the frame leaving the delay line now entered lookahead_ frames ago, so it
// lies within the window of every one of the last lookahead_ + 1 window minima; each envelope value is at most
// its minimum, so their average — the applied gain — is at most the gain that frame needs.
void PeakLimiter::process(std::span<float> interleaved) {
    const auto channels = static_cast<std::size_t>(channels_);
    const std::size_t frames = interleaved.size() / channels;
    const std::size_t window = lookahead_ + 1;
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = interleaved.data() + f * channels;
        float* slot = delay_.data() + head_ * channels;
        float peak = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            const float boosted = frame[c] * preGainLinear_;
            peak = std::max(peak, std::fabs(boosted));
            // Swap: the slot receives the new frame and hands out the one that entered lookahead_ frames ago.
            const float delayed = slot[c];
            slot[c] = boosted;
            frame[c] = delayed;
        }
        head_ = (head_ + 1) % lookahead_;

        const float needed = peak > ceiling_ ? ceiling_ / peak : 1.0f;
        while (!minimum_.empty() && minimum_.back().second >= needed) minimum_.pop_back();
        minimum_.emplace_back(frameNumber_, needed);
        while (minimum_.front().first + window <= frameNumber_) minimum_.pop_front();
        ++frameNumber_;
        const double limit = minimum_.front().second;

        envelope_ = limit < envelope_ ? limit : envelope_ + (limit - envelope_) * releaseCoefficient_;
        smoothingSum_ += envelope_ - smoothing_[smoothingHead_];
        smoothing_[smoothingHead_] = envelope_;
        smoothingHead_ = (smoothingHead_ + 1) % window;
        const auto gain = static_cast<float>(std::min(smoothingSum_ / static_cast<double>(window), 1.0));

        for (std::size_t c = 0; c < channels; ++c) frame[c] = std::clamp(frame[c] * gain, -ceiling_, ceiling_);
    }
}

}  // namespace lumenvale
