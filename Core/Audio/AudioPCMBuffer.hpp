#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "Core/Audio/AudioFormat.hpp"

namespace lumenvale {

// One buffer of captured or decoded audio: non-interleaved 32-bit float planes, all of the same length.
// A value type, so a capture thread can hand a copy to other threads without sharing memory.
class AudioPCMBuffer {
public:
    AudioPCMBuffer() = default;
    AudioPCMBuffer(AudioFormat format, std::size_t frameLength);

    // Builds a buffer from interleaved samples (frames * channels values).
    static AudioPCMBuffer fromInterleaved(AudioFormat format, std::span<const float> interleaved);

    const AudioFormat& format() const { return format_; }
    std::size_t frameLength() const { return frameLength_; }
    double duration() const { return format_.sampleRate > 0 ? static_cast<double>(frameLength_) / format_.sampleRate : 0; }

    std::span<float> channel(int index) { return planes_.at(static_cast<std::size_t>(index)); }
    std::span<const float> channel(int index) const { return planes_.at(static_cast<std::size_t>(index)); }

    // Average of all channels, frame by frame.
    std::vector<float> monoMix() const;

    friend bool operator==(const AudioPCMBuffer&, const AudioPCMBuffer&) = default;

private:
    AudioFormat format_;
    std::size_t frameLength_ = 0;
    std::vector<std::vector<float>> planes_;
};

}  // namespace lumenvale
