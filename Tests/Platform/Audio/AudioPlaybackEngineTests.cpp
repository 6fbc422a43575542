#include <gtest/gtest.h>

#include <cmath>

#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/AudioPlaybackEngine.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

constexpr int rate = 16000;
constexpr std::size_t limiterDelay = 80;  // 5 ms at 16 kHz

// Frame i of the file holds the 16-bit value (i mod 8000) + 1, so every frame says where it came from.
long frameValue(float sample) { return std::lround(sample * 32768.0f) - 1; }

class AudioPlaybackEngineTests : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<float> ramp(static_cast<std::size_t>(rate) * 2);
        for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 8000 + 1) / 32767.0f;
        file = folder.path() / "ramp.wav";
        testing::writeWav(file, ramp, rate);
        engine = std::make_unique<AudioPlaybackEngine>(AudioFileReader::open(file),
                                                       std::make_unique<FakeAudioOutput>(timers, record));
    }

    // The frames played, without the limiter's leading delay.
    std::vector<long> playedFrames() const {
        std::vector<long> values;
        for (std::size_t i = limiterDelay; i < record->played.size(); ++i)
            values.push_back(frameValue(record->played[i]));
        return values;
    }

    TemporaryFolder folder;
    std::filesystem::path file;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> record = std::make_shared<FakeAudioOutput::Record>();
    std::unique_ptr<AudioPlaybackEngine> engine;
    int completions = 0;
};

TEST_F(AudioPlaybackEngineTests, PlaysTheSegmentOnceAndReportsItsEndWhenHeard) {
    ASSERT_TRUE(engine->start());
    engine->scheduleSegment(8000, 24000, [&] { ++completions; });
    ASSERT_TRUE(engine->play());
    timers.advance(0.5);
    EXPECT_NEAR(static_cast<double>(*engine->playerSampleTime()), 8000, 100);
    timers.advance(0.99);
    EXPECT_EQ(completions, 0);
    timers.advance(0.05);
    EXPECT_EQ(completions, 1);
    timers.advance(1.0);
    EXPECT_EQ(completions, 1);

    const auto values = playedFrames();
    ASSERT_GE(values.size(), 24000u);
    for (std::size_t i = 0; i < 24000; ++i) ASSERT_EQ(values[i], long((8000 + i) % 8000)) << i;
    for (std::size_t i = 24000; i < values.size(); ++i) ASSERT_EQ(values[i], -1) << "silence after the end";
}

TEST_F(AudioPlaybackEngineTests, PauseKeepsThePositionToTheFrame) {
    ASSERT_TRUE(engine->start());
    engine->scheduleSegment(0, 32000, [&] { ++completions; });
    ASSERT_TRUE(engine->play());
    timers.advance(0.3);
    engine->pause();
    const auto pausedAt = engine->playerSampleTime();
    ASSERT_TRUE(pausedAt);
    timers.advance(1.0);
    EXPECT_EQ(engine->playerSampleTime(), pausedAt);
    const std::size_t before = record->played.size();
    timers.advance(0.2);
    EXPECT_EQ(record->played.size(), before) << "nothing is pulled while paused";
    ASSERT_TRUE(engine->play());
    timers.advance(2.0);
    EXPECT_EQ(completions, 1);
    // The frames heard before the pause are followed by the very next frame: no gap, no repeat.
    const auto values = playedFrames();
    for (std::size_t i = 0; i < 32000; ++i) ASSERT_EQ(values[i], long(i % 8000)) << i;
}

TEST_F(AudioPlaybackEngineTests, DoubleRatePlaysTheSegmentInHalfTheTimeAndTracksTheFileFrame) {
    ASSERT_TRUE(engine->start());
    engine->setRate(2.0f);
    engine->scheduleSegment(0, 32000, [&] { ++completions; });
    ASSERT_TRUE(engine->play());
    timers.advance(0.5);
    EXPECT_NEAR(static_cast<double>(*engine->playerSampleTime()), 16000, 400);
    timers.advance(0.6);
    EXPECT_EQ(completions, 1);
    // Back to the file's own speed halfway through a new segment: the position follows at once.
    engine->scheduleSegment(0, 32000, [&] { ++completions; });
    ASSERT_TRUE(engine->play());
    timers.advance(0.25);
    engine->setRate(1.0f);
    timers.advance(0.5);
    EXPECT_NEAR(static_cast<double>(*engine->playerSampleTime()), 16000, 400);
}

TEST_F(AudioPlaybackEngineTests, AStoppedOrReplacedSegmentNeverReportsItsEnd) {
    ASSERT_TRUE(engine->start());
    int replaced = 0;
    engine->scheduleSegment(0, 32000, [&] { ++replaced; });
    ASSERT_TRUE(engine->play());
    timers.advance(0.2);
    engine->stop();
    EXPECT_FALSE(engine->playerSampleTime());
    EXPECT_FALSE(engine->play()) << "nothing scheduled";
    engine->scheduleSegment(31000, 1000, [&] { ++completions; });
    ASSERT_TRUE(engine->play());
    timers.advance(3.0);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(completions, 1);
}

TEST_F(AudioPlaybackEngineTests, AnOutputThatWillNotOpenOrStartLeavesItSilent) {
    record->failOpen = 3;
    EXPECT_FALSE(engine->start());
    EXPECT_FALSE(engine->isRunning());
    record->failOpen = 0;
    ASSERT_TRUE(engine->start());
    record->failStart = 3;
    engine->scheduleSegment(0, 32000, nullptr);
    EXPECT_FALSE(engine->play());
    EXPECT_FALSE(engine->isPlaying());
}

}  // namespace
}  // namespace lumenvale
