/*
 * Checks how interleaved samples are split into channels, averaged to mono and turned into a
 * duration, and what remains when the input has a partial frame or the format has no channels.
 */
#include "Core/Audio/AudioPCMBuffer.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(AudioPCMBufferTests, DeinterleavesAndMixesToMono) {
    const float interleaved[] = {1.0f, 0.0f, 0.5f, -0.5f, 0.25f, 0.75f};
    auto buffer = AudioPCMBuffer::fromInterleaved({48000, 2}, interleaved);
    ASSERT_EQ(buffer.frameLength(), 3u);
    EXPECT_FLOAT_EQ(buffer.channel(1)[2], 0.75f);
    const auto mono = buffer.monoMix();
    ASSERT_EQ(mono.size(), 3u);
    // Each mono sample is the mean of its frame: (1.0 + 0.0) / 2 = 0.5, then (0.5 - 0.5) / 2 = 0.
    EXPECT_FLOAT_EQ(mono[0], 0.5f);
    EXPECT_FLOAT_EQ(mono[1], 0.0f);
    EXPECT_FLOAT_EQ(mono[2], 0.5f);
    EXPECT_DOUBLE_EQ(buffer.duration(), 3.0 / 48000.0);
}

TEST(AudioPCMBufferTests, DropsATrailingPartialFrame) {
    const float interleaved[] = {1.0f, 2.0f, 3.0f};
    // Three samples at two per frame give one whole frame; the third sample is dropped.
    auto buffer = AudioPCMBuffer::fromInterleaved({16000, 2}, interleaved);
    EXPECT_EQ(buffer.frameLength(), 1u);
    EXPECT_TRUE(AudioPCMBuffer::fromInterleaved({16000, 0}, interleaved).monoMix().empty());
}

}  // namespace
}  // namespace lumenvale
