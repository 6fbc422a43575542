/*
 * Converts interleaved samples into one plane per channel and averages planes to mono; the
 * constructor gives each plane exactly the frame length, which both loops rely on when indexing.
 */
#include "Core/Audio/AudioPCMBuffer.hpp"

namespace lumenvale {

AudioPCMBuffer::AudioPCMBuffer(AudioFormat format, std::size_t frameLength)
    : format_(format),
      frameLength_(frameLength),
      planes_(static_cast<std::size_t>(format.channelCount > 0 ? format.channelCount : 0),
              std::vector<float>(frameLength, 0.0f)) {}

AudioPCMBuffer AudioPCMBuffer::fromInterleaved(AudioFormat format, std::span<const float> interleaved) {
    const auto channels = static_cast<std::size_t>(format.channelCount > 0 ? format.channelCount : 0);
    // Integer division drops an incomplete last frame: 7 stereo samples give 3 frames and the
    // seventh is ignored. Zero channels give an empty buffer instead of a division by zero.
    const std::size_t frames = channels ? interleaved.size() / channels : 0;
    AudioPCMBuffer buffer(format, frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (std::size_t c = 0; c < channels; ++c) buffer.planes_[c][frame] = interleaved[frame * channels + c];
    }
    return buffer;
}

std::vector<float> AudioPCMBuffer::monoMix() const {
    std::vector<float> mono(frameLength_, 0.0f);
    // Without planes the scale below would divide by zero.
    if (planes_.empty()) return mono;
    const float scale = 1.0f / static_cast<float>(planes_.size());
    for (const auto& plane : planes_) {
        for (std::size_t i = 0; i < frameLength_; ++i) mono[i] += plane[i] * scale;
    }
    return mono;
}

}  // namespace lumenvale
