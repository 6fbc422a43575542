#include "Platform/Audio/MonoResampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace lumenvale {
namespace {

std::vector<float> sine(double frequency, int rate, std::size_t count, std::size_t offset = 0) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * double(i + offset) / rate));
    }
    return samples;
}

TEST(MonoResamplerTests, ConvertsAStreamToTheOutputRateWithoutLosingSamples) {
    MonoResampler resampler(16000);
    std::vector<float> out;
    for (int block = 0; block < 10; ++block) {
        const auto part = resampler.process(sine(440, 44100, 4410, block * 4410u), 44100);
        out.insert(out.end(), part.begin(), part.end());
    }
    const auto tail = resampler.flush();
    out.insert(out.end(), tail.begin(), tail.end());
    // One second in, one second out (give or take the filter's rounding).
    EXPECT_NEAR(static_cast<double>(out.size()), 16000.0, 2.0);
    // The 440 Hz tone survives: compare the middle against an ideal 16 kHz sine, allowing for the filter's delay.
    double bestError = 1e9;
    for (int shift = -40; shift <= 40; ++shift) {
        double error = 0;
        for (std::size_t i = 4000; i < 12000; ++i) {
            const double ideal = 0.5 * std::sin(2 * std::numbers::pi * 440 * (double(i) + shift) / 16000);
            error = std::max(error, std::abs(out[i] - ideal));
        }
        bestError = std::min(bestError, error);
    }
    EXPECT_LT(bestError, 0.02);
}

TEST(MonoResamplerTests, RefusesARateThatIsNotPositive) {
    MonoResampler resampler(16000);
    const std::vector<float> samples(100, 0.1f);
    EXPECT_TRUE(resampler.process(samples, 0).empty());
    EXPECT_TRUE(resampler.process(samples, -8000).empty());
    EXPECT_TRUE(resampler.flush().empty());
}

}  // namespace
}  // namespace lumenvale
