#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "Platform/Audio/PeakLimiter.hpp"

namespace lumenvale {
namespace {

TEST(PeakLimiterTests, NoSampleEverPassesTheCeilingWhateverThePreGain) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const float gain : {0.0f, 12.0f, 24.0f}) {
        for (const int channels : {1, 2}) {
            PeakLimiter limiter(16000, channels);
            limiter.setPreGain(gain);
            // Bursts of full-scale noise between quiet passages, in blocks of uneven size.
            std::vector<float> block;
            for (int round = 0; round < 40; ++round) {
                block.resize(static_cast<std::size_t>((round * 37 % 500 + 1) * channels));
                const float level = round % 3 == 0 ? 1.0f : 0.05f;
                for (float& s : block) s = noise(random) * level;
                limiter.process(block);
                for (float s : block) ASSERT_LE(std::fabs(s), limiter.ceiling()) << gain << " dB, " << channels;
            }
        }
    }
}

TEST(PeakLimiterTests, TurnsALoudToneDownSmoothlyInsteadOfClipping) {
    const int rate = 16000;
    PeakLimiter limiter(rate, 1);
    limiter.setPreGain(24);  // the tone peaks at 0.5, so it arrives at about 7.9
    std::vector<float> tone(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin(2 * std::numbers::pi_v<float> * 200 * i / rate);
    std::vector<float> out = tone;
    limiter.process(out);
    const std::size_t delay = limiter.latencyFrames();
    // After the attack the gain holds steady: the output is the tone scaled, not squared off at the ceiling.
    double minRatio = 1e9, maxRatio = 0, peak = 0;
    for (std::size_t i = rate / 2; i < tone.size(); ++i) {
        const float in = tone[i - delay];
        if (std::fabs(in) < 0.25f) continue;
        minRatio = std::min(minRatio, double(out[i]) / in);
        maxRatio = std::max(maxRatio, double(out[i]) / in);
        peak = std::max(peak, std::fabs(double(out[i])));
    }
    EXPECT_LT(maxRatio / minRatio, 1.02);
    EXPECT_GT(peak, 0.95 * limiter.ceiling());
}

TEST(PeakLimiterTests, PassesQuietAudioWithThePreGainAndItsLatency) {
    PeakLimiter limiter(16000, 1);
    limiter.setPreGain(12);
    std::vector<float> input(400);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = 0.01f * static_cast<float>(i % 7);
    std::vector<float> out = input;
    limiter.process(out);
    const float gain = std::pow(10.0f, 12.0f / 20.0f);
    const std::size_t delay = limiter.latencyFrames();
    ASSERT_GT(delay, 0u);
    for (std::size_t i = 0; i < delay; ++i) EXPECT_EQ(out[i], 0.0f);
    for (std::size_t i = delay; i < out.size(); ++i) EXPECT_NEAR(out[i], input[i - delay] * gain, 1e-6) << i;
}

}  // namespace
}  // namespace lumenvale
