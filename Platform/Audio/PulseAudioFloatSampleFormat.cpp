/*
 * Turns an audio format into libpulse's sample description, or into nothing when it does not fit.
 */
#include "Platform/Audio/PulseAudioFloatSampleFormat.hpp"

#include <cmath>
#include <cstdint>

namespace lumenvale {

std::optional<pa_sample_spec> pulseAudioFloatSampleFormat(const AudioFormat& format) {
    // The negated comparison also turns away NaN, and the floor test a rate such as 44100.5. The
    // bounds come before the narrowing casts, where 257 channels would become 1.
    if (!(format.sampleRate > 0) || format.sampleRate > PA_RATE_MAX ||
        format.sampleRate != std::floor(format.sampleRate) || format.channelCount <= 0 ||
        format.channelCount > static_cast<int>(PA_CHANNELS_MAX)) {
        return std::nullopt;
    }
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(format.sampleRate),
                              static_cast<std::uint8_t>(format.channelCount)};
    if (pa_sample_spec_valid(&sampleFormat) == 0) return std::nullopt;
    return sampleFormat;
}

}  // namespace lumenvale
