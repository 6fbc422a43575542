/*
 * Turns captured float buffers into 16-bit samples for the analyser: mix to mono, resample if the
 * rates differ, then scale and copy to the output channels. Buffers of one stream must go through
 * the same converter in order, since the resampler carries state.
 */
#include "App/Speech/AnalyzerAudioConverter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lumenvale {

namespace {

// Guards the casts to int: NaN, infinities, values out of int's range and fractions such as
// 44100.5 are refused.
bool wholeRate(double rate) {
    return std::isfinite(rate) && rate >= 1 && rate <= std::numeric_limits<int>::max() && rate == std::floor(rate);
}

// The same rounding and clipping as the resampler library's float-to-16-bit conversion.
std::int16_t toSample(float value) {
    // 0.5 becomes 16384; 1.0 becomes 32768, one past the top, and is clipped to 32767.
    const long scaled = std::lrintf(value * 32768.0f);
    return static_cast<std::int16_t>(std::clamp<long>(scaled, -32768, 32767));
}

}  // namespace

// An unusable target rate becomes 0 here, and convert() returns before the resampler would run
// with it.
AnalyzerAudioConverter::AnalyzerAudioConverter(AudioFormat from, SpeechAnalyzerAudioFormat to)
    : from_(from), to_(to), resampler_(wholeRate(to.sampleRate) ? static_cast<int>(to.sampleRate) : 0) {}

std::optional<AnalyzerInput> AnalyzerAudioConverter::convert(const AudioPCMBuffer& buffer) {
    if (!(buffer.format() == from_) || buffer.frameLength() == 0) return std::nullopt;
    if (!from_.isValid() || !to_.isValid() || !wholeRate(from_.sampleRate) || !wholeRate(to_.sampleRate)) {
        return std::nullopt;
    }
    std::vector<float> mono = buffer.monoMix();
    if (from_.sampleRate != to_.sampleRate) mono = resampler_.process(mono, static_cast<int>(from_.sampleRate));
    if (mono.empty()) return std::nullopt;

    AnalyzerInput input;
    input.format = to_;
    const auto channels = static_cast<std::size_t>(to_.channelCount);
    input.samples.reserve(mono.size() * channels);
    // Repeats each mono sample once per channel, giving interleaved frames: a, b in stereo becomes
    // a, a, b, b.
    for (float value : mono) input.samples.insert(input.samples.end(), channels, toSample(value));
    return input;
}

}  // namespace lumenvale
