#include "App/Speech/AnalyzerInputBatcher.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumenvale {

std::uint32_t AnalyzerInputBatcher::frameThreshold(double sampleRate) const {
    const double frames = sampleRate * chunkSeconds_;
    // Capture never delivers rates that make this unusable; keep such a threshold finite and positive anyway.
    if (!std::isfinite(frames) || frames < 1) return 1;
    if (frames >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(frames));
}

AnalyzerInputBatcher::Accumulator AnalyzerInputBatcher::makeAccumulator(const AudioFormat& format,
                                                                        std::size_t capacity) {
    Accumulator accumulator;
    accumulator.format = format;
    accumulator.capacity = capacity;
    accumulator.planes.resize(static_cast<std::size_t>(std::max(format.channelCount, 0)));
    for (auto& plane : accumulator.planes) plane.reserve(capacity);
    return accumulator;
}

bool AnalyzerInputBatcher::append(const AudioPCMBuffer& buffer, Accumulator& accumulator) {
    if (!(buffer.format() == accumulator.format) || buffer.frameLength() == 0) return false;
    if (accumulator.frames + buffer.frameLength() > accumulator.capacity) return false;
    if (accumulator.planes.size() != static_cast<std::size_t>(std::max(buffer.format().channelCount, 0))) {
        return false;
    }
    for (std::size_t c = 0; c < accumulator.planes.size(); ++c) {
        const auto source = buffer.channel(static_cast<int>(c));
        if (source.size() < buffer.frameLength()) return false;
    }
    for (std::size_t c = 0; c < accumulator.planes.size(); ++c) {
        const auto source = buffer.channel(static_cast<int>(c));
        accumulator.planes[c].insert(accumulator.planes[c].end(), source.begin(),
                                     source.begin() + static_cast<std::ptrdiff_t>(buffer.frameLength()));
    }
    accumulator.frames += buffer.frameLength();
    return true;
}

AudioPCMBuffer AnalyzerInputBatcher::Accumulator::toBuffer() const {
    AudioPCMBuffer buffer(format, frames);
    for (std::size_t c = 0; c < planes.size(); ++c) {
        std::copy(planes[c].begin(), planes[c].end(), buffer.channel(static_cast<int>(c)).begin());
    }
    return buffer;
}

std::vector<AudioPCMBuffer> AnalyzerInputBatcher::enqueue(const AudioPCMBuffer& buffer) {
    std::vector<AudioPCMBuffer> ready;
    if (buffer.frameLength() == 0) return ready;
    const std::size_t threshold = frameThreshold(buffer.format().sampleRate);
    const std::size_t capacity = threshold + std::max<std::size_t>(buffer.frameLength(), 1);

    // A change of capture format sends the old partial batch first.
    if (accumulator_ && !(accumulator_->format == buffer.format())) {
        ready.push_back(accumulator_->toBuffer());
        accumulator_.reset();
    }
    if (!accumulator_) accumulator_ = makeAccumulator(buffer.format(), capacity);
    if (accumulator_->frames + buffer.frameLength() > accumulator_->capacity) {
        if (accumulator_->frames > 0) ready.push_back(accumulator_->toBuffer());
        accumulator_ = makeAccumulator(buffer.format(), capacity);
    }
    if (append(buffer, *accumulator_)) {
        if (accumulator_->frames >= threshold) {
            ready.push_back(accumulator_->toBuffer());
            accumulator_.reset();
        }
    } else {
        // A buffer that cannot be copied still goes out, on its own, after the frames gathered before it.
        if (accumulator_->frames > 0) ready.push_back(accumulator_->toBuffer());
        ready.push_back(buffer);
        accumulator_.reset();
    }
    return ready;
}

std::optional<AudioPCMBuffer> AnalyzerInputBatcher::take() {
    if (!accumulator_) return std::nullopt;
    auto buffer = accumulator_->toBuffer();
    accumulator_.reset();
    return buffer;
}

}  // namespace lumenvale
