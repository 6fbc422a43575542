#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Platform/Speech/AudioPauseMeter.hpp"

namespace lumenvale {
namespace {

// A second of tone, `pauseSamples` of silence starting `phase` samples into a frame, a second of tone; fed in
// batches of an odd size, so frames straddle batches.
bool findsPause(std::size_t pauseSamples, std::size_t phase) {
    std::vector<std::int16_t> samples;
    const auto tone = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            samples.push_back(static_cast<std::int16_t>(std::sin(static_cast<double>(samples.size()) * 0.3) * 8000));
        }
    };
    tone(16000 + phase);
    samples.insert(samples.end(), pauseSamples, 0);
    tone(16000);
    AudioPauseMeter meter;
    for (std::size_t offset = 0; offset < samples.size(); offset += 97) {
        meter.add(std::span(samples).subspan(offset, std::min<std::size_t>(97, samples.size() - offset)));
    }
    // Between the middles of the words on either side.
    return meter.holdsSentencePauseCentredIn(0.5, 1.5 + static_cast<double>(pauseSamples) / 16000);
}

TEST(AudioPauseMeter, ASentencePauseIsFoundWhereverItFallsOnTheFrames) {
    for (std::size_t phase = 0; phase < 160; phase += 16) {
        EXPECT_TRUE(findsPause(4800, phase)) << "0.3 s at " << phase;
        EXPECT_FALSE(findsPause(4000, phase)) << "0.25 s at " << phase;
    }
}

TEST(AudioPauseMeter, SteadyNoiseWithoutSpeechHoldsNoPause) {
    AudioPauseMeter meter;
    std::vector<std::int16_t> samples;
    std::uint32_t state = 3;
    for (int i = 0; i < 3 * 16000; ++i) {
        state = state * 1664525u + 1013904223u;
        samples.push_back(static_cast<std::int16_t>(static_cast<int>(state >> 22) - 512));
    }
    meter.add(samples);
    EXPECT_FALSE(meter.holdsSentencePauseCentredIn(0.5, 2.5));
    // Nor does audio not heard yet.
    EXPECT_FALSE(meter.holdsSentencePauseCentredIn(3.5, 5));
}

}  // namespace
}  // namespace lumenvale
