#include <gtest/gtest.h>

#include "App/Speech/AnalyzerInputBatcher.hpp"

namespace lumenvale {
namespace {

AudioPCMBuffer silence(double rate, int channels, std::size_t frames) {
    return AudioPCMBuffer(AudioFormat{rate, channels}, frames);
}

TEST(AnalyzerInputBatcher, FrameThresholds) {
    AnalyzerInputBatcher batcher(0.085);
    struct Case {
        double rate;
        std::uint32_t frames;
    };
    for (const auto& c :
         {Case{48000, 4080}, Case{44100, 3748}, Case{16000, 1360}, Case{8000, 680}, Case{1, 1}, Case{0, 1}, Case{-5, 1},
          Case{std::numeric_limits<double>::quiet_NaN(), 1}, Case{1e300, std::numeric_limits<std::uint32_t>::max()}}) {
        EXPECT_EQ(batcher.frameThreshold(c.rate), c.frames) << c.rate;
    }
}

TEST(AnalyzerInputBatcher, At48kHzEveryNinth480FrameBufferSendsA4320FrameBatch) {
    AnalyzerInputBatcher batcher(0.085);
    std::vector<std::size_t> readyAt;
    for (int i = 1; i <= 27; ++i) {
        auto ready = batcher.enqueue(silence(48000, 2, 480));
        for (const auto& batch : ready) {
            EXPECT_EQ(batch.frameLength(), 4320u);
            EXPECT_EQ(batch.format(), (AudioFormat{48000, 2}));
            readyAt.push_back(static_cast<std::size_t>(i));
        }
    }
    EXPECT_EQ(readyAt, (std::vector<std::size_t>{9, 18, 27}));
    EXPECT_FALSE(batcher.take().has_value());
}

TEST(AnalyzerInputBatcher, SamplesKeepTheirOrderAcrossBuffers) {
    AnalyzerInputBatcher batcher(0.085);
    std::vector<float> fed, sent;
    for (int i = 0; i < 10; ++i) {
        auto buffer = silence(16000, 1, 160);
        for (std::size_t f = 0; f < 160; ++f) {
            buffer.channel(0)[f] = static_cast<float>(fed.size()) / 10000.0f;
            fed.push_back(buffer.channel(0)[f]);
        }
        for (const auto& batch : batcher.enqueue(buffer)) {
            sent.insert(sent.end(), batch.channel(0).begin(), batch.channel(0).end());
        }
    }
    auto rest = batcher.take();
    ASSERT_TRUE(rest);
    sent.insert(sent.end(), rest->channel(0).begin(), rest->channel(0).end());
    EXPECT_EQ(sent, fed);
}

TEST(AnalyzerInputBatcher, LongBufferGoesOutAtOnceAsItsOwnBatch) {
    AnalyzerInputBatcher batcher(0.085);
    auto ready = batcher.enqueue(silence(48000, 1, 10000));
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].frameLength(), 10000u);
}

TEST(AnalyzerInputBatcher, LongBufferBehindAPartialBatchSendsThePartialFirst) {
    AnalyzerInputBatcher batcher(0.085);
    EXPECT_TRUE(batcher.enqueue(silence(48000, 1, 480)).empty());
    auto ready = batcher.enqueue(silence(48000, 1, 20000));
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[0].frameLength(), 480u);
    EXPECT_EQ(ready[1].frameLength(), 20000u);
}

TEST(AnalyzerInputBatcher, FormatChangeSendsTheOldPartialBatchFirst) {
    AnalyzerInputBatcher batcher(0.085);
    EXPECT_TRUE(batcher.enqueue(silence(48000, 1, 480)).empty());
    auto ready = batcher.enqueue(silence(44100, 1, 441));
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].format().sampleRate, 48000);
    auto rest = batcher.take();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->format().sampleRate, 44100);
    EXPECT_EQ(rest->frameLength(), 441u);
}

TEST(AnalyzerInputBatcher, EmptyBufferIsIgnored) {
    AnalyzerInputBatcher batcher(0.085);
    EXPECT_TRUE(batcher.enqueue(silence(48000, 1, 0)).empty());
    EXPECT_FALSE(batcher.take().has_value());
}

}  // namespace
}  // namespace lumenvale
