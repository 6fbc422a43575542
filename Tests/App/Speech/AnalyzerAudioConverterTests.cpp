#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "App/Speech/AnalyzerAudioConverter.hpp"

namespace lumenvale {
namespace {

const SpeechAnalyzerAudioFormat analyzerFormat{16000, 1};

TEST(AnalyzerAudioConverter, SameRateRoundsAndClipsTo16Bits) {
    AnalyzerAudioConverter converter(AudioFormat{16000, 1}, analyzerFormat);
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f, 1.0f / 32768.0f};
    auto converted = converter.convert(AudioPCMBuffer::fromInterleaved(AudioFormat{16000, 1}, samples));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->format, analyzerFormat);
    EXPECT_EQ(converted->samples, (std::vector<std::int16_t>{0, 16384, -16384, 32767, -32768, 32767, -32768, 1}));
}

TEST(AnalyzerAudioConverter, ChannelsAreAveraged) {
    AnalyzerAudioConverter converter(AudioFormat{16000, 2}, analyzerFormat);
    auto converted = converter.convert(
        AudioPCMBuffer::fromInterleaved(AudioFormat{16000, 2}, std::vector<float>{0.5f, 0.0f, 1.0f, -1.0f}));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->samples, (std::vector<std::int16_t>{8192, 0}));
}

TEST(AnalyzerAudioConverter, ResamplingKeepsDurationAndPitchAcrossBatches) {
    const AudioFormat capture{48000, 1};
    AnalyzerAudioConverter converter(capture, analyzerFormat);
    std::vector<std::int16_t> out;
    std::size_t fed = 0;
    for (int batch = 0; batch < 50; ++batch) {
        AudioPCMBuffer buffer(capture, 4080);
        for (std::size_t i = 0; i < 4080; ++i, ++fed) {
            buffer.channel(0)[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * fed / 48000.0));
        }
        if (auto converted = converter.convert(buffer))
            out.insert(out.end(), converted->samples.begin(), converted->samples.end());
    }
    // A third of the frames, less what the filter still holds.
    EXPECT_NEAR(static_cast<double>(out.size()), fed / 3.0, 64);
    // 440 Hz survives: count rising zero crossings over the steady middle second.
    int crossings = 0;
    for (std::size_t i = 16001; i < 32000; ++i) crossings += (out[i - 1] < 0 && out[i] >= 0);
    EXPECT_NEAR(crossings, 440, 2);
}

TEST(AnalyzerAudioConverter, RefusesBuffersOfAnotherFormatAndUnusableRates) {
    AnalyzerAudioConverter converter(AudioFormat{48000, 1}, analyzerFormat);
    EXPECT_FALSE(converter.convert(AudioPCMBuffer(AudioFormat{44100, 1}, 441)));
    EXPECT_FALSE(converter.convert(AudioPCMBuffer(AudioFormat{48000, 1}, 0)));
    AnalyzerAudioConverter odd(AudioFormat{44100.5, 1}, analyzerFormat);
    EXPECT_FALSE(odd.convert(AudioPCMBuffer(AudioFormat{44100.5, 1}, 4410)));
}

}  // namespace
}  // namespace lumenvale
