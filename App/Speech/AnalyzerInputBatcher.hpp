#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Audio/AudioFormat.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"

namespace lumenvale {

// Gathers captured buffers of any size into batches of about `chunkSeconds` of audio, so the analyser gets one
// input per batch however small the capture buffers are. Not thread-safe: the owner guards it with its input lock.
class AnalyzerInputBatcher {
public:
    explicit AnalyzerInputBatcher(double chunkSeconds) : chunkSeconds_(chunkSeconds) {}

    // Frames of one batch at a sample rate: rate × chunk seconds, truncated to 32 bits, at least 1.
    std::uint32_t frameThreshold(double sampleRate) const;

    // Adds one buffer; returns the batches that became ready, in order. A buffer without frames is ignored.
    std::vector<AudioPCMBuffer> enqueue(const AudioPCMBuffer& buffer);
    // Takes the batch being filled, if any.
    std::optional<AudioPCMBuffer> take();
    // Forgets the batch being filled.
    void clear() { accumulator_.reset(); }

private:
    struct Accumulator {
        AudioFormat format;
        std::size_t capacity = 0;
        std::size_t frames = 0;
        std::vector<std::vector<float>> planes;
        AudioPCMBuffer toBuffer() const;
    };
    static Accumulator makeAccumulator(const AudioFormat& format, std::size_t capacity);
    // Copies the buffer behind the accumulator's frames; false (nothing copied) when it does not fit.
    static bool append(const AudioPCMBuffer& buffer, Accumulator& accumulator);

    double chunkSeconds_;
    std::optional<Accumulator> accumulator_;
};

}  // namespace lumenvale
