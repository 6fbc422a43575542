/*
 * Builds signals whose level can be worked out by hand: the same samples go into each channel, and
 * they start at phase zero.
 */
#pragma once
// Signals and a task runner shared by the capture tests.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Tests/Support/RunToEnd.hpp"

namespace lumenvale::testing {

inline AudioPCMBuffer sineBuffer(double amplitude, AudioFormat format = {48000, 1}, std::size_t frames = 2048,
                                 double frequency = 1000) {
    // With the defaults a period is 48000 / 1000 = 48 samples, so 2048 frames end partway through
    // one and the RMS only comes close to amplitude / √2.
    AudioPCMBuffer buffer(format, frames);
    for (int c = 0; c < format.channelCount; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            buffer.channel(c)[i] = static_cast<float>(
                amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / format.sampleRate));
    return buffer;
}

// Full scale, alternating every 24 samples.
inline AudioPCMBuffer squareBuffer(AudioFormat format = {48000, 1}, std::size_t frames = 2048) {
    AudioPCMBuffer buffer(format, frames);
    for (int c = 0; c < format.channelCount; ++c)
        for (std::size_t i = 0; i < frames; ++i) buffer.channel(c)[i] = (i / 24) % 2 ? -1.0f : 1.0f;
    return buffer;
}

}  // namespace lumenvale::testing
