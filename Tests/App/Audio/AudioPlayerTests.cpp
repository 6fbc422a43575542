/*
 * Tests the audio player with WAV and MP3 files written for each case, a fake output and virtual
 * time. A load has two halves, a loudness measurement on the worker and a completion on the main
 * executor, and the tests run them separately where their order matters. Playback moves only when
 * step() advances the timers, so positions can be worked out in advance. The published position
 * trails the real one by up to 0.15 s, which explains most of the tolerances.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "App/Audio/AudioPlayer.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// Samples per second of the WAV files written here, so a two-second tone has 32000 frames.
constexpr int rate = 16000;

class AudioPlayerTests : public ::testing::Test {
protected:
    // The level is RMS, not peak. The default of -32 dBFS lies 12 dB under the player's target, so
    // an ordinary tone is played with a gain that can be measured.
    std::string tone(const std::string& name, double seconds, double dbfs = -32) {
        const auto file = folder.path() / name;
        testing::writeWav(file, testing::sineAtLevel(dbfs, seconds, rate), rate);
        return file.string();
    }

    // Lets the measurement run on the worker and the load finish on the main executor.
    void settle() {
        // Work on one executor can post to the other, so both are run until a full pass finds
        // nothing. The order within a pass doesn't matter.
        while (worker.runUntilIdle() + main.runUntilIdle() > 0) {
        }
    }
    void load(const std::string& path) {
        player.load(path);
        settle();
    }

    // Moves virtual time in steps as fine as the output's blocks, running what the steps post.
    void step(double seconds) {
        // Rounded rather than cut off, because a quotient that lands just under a whole number
        // would lose a step. For example, 0.25 s gives 25 steps.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.01)); i < n; ++i) {
            timers.advance(0.01);
            // Run after each step and not once at the end, so that posted work sees the virtual
            // time at which it fell due.
            main.runUntilIdle();
        }
    }

    TemporaryFolder folder;
    ManualExecutor main;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    // Declared last because it is built from the members above; it is also destroyed first, while
    // they still exist.
    AudioPlayer player{main, timers, clock, FakeAudioOutput::factory(timers, output), worker};
};

TEST_F(AudioPlayerTests, PreGainBringsTheRmsLevelToMinus20WithinZeroTo24Decibels) {
    struct Case {
        double dbfs;
        float gain;
    };
    // The gain is -20 minus the level, held between 0 and 24. So -32 gives 12 and -26.5 gives 6.5,
    // while -10 would need -10 and gets 0, and -60 would need 40 and gets 24.
    for (const auto& c : {Case{-32, 12}, Case{-10, 0}, Case{-60, 24}, Case{-26.5, 6.5f}}) {
        const auto loudness = AudioPlayer::measureLoudness(tone("level.wav", 2.0, c.dbfs));
        ASSERT_TRUE(loudness);
        EXPECT_NEAR(loudness->gainDB, c.gain, 0.05) << c.dbfs;
        EXPECT_EQ(loudness->frameCount, 2 * rate);
    }
    // Silence has no finite level in decibels, so it must get no gain instead of the full 24 dB.
    const auto silent = folder.path() / "silent.wav";
    testing::writeWav(silent, std::vector<float>(rate, 0.0f), rate);
    ASSERT_TRUE(AudioPlayer::measureLoudness(silent));
    EXPECT_EQ(AudioPlayer::measureLoudness(silent)->gainDB, 0.0f);
    EXPECT_EQ(AudioPlayer::preGainDB(0, 0), 0.0f);

    // Set before the call, so a readable file still yields no result. Callers must treat an empty
    // result as possible even for a good file.
    std::atomic<bool> cancelled{true};
    EXPECT_FALSE(AudioPlayer::measureLoudness(tone("level.wav", 2.0), &cancelled));
}

TEST_F(AudioPlayerTests, LoadsOnlyWhatCanBePlayed) {
    const auto empty = folder.path() / "empty.wav";
    testing::writeWav(empty, {}, rate);
    // No path, a path with no file behind it and a WAV without samples all end the same way: not
    // loaded, with a duration of zero.
    for (const std::optional<std::string>& path :
         {std::optional<std::string>(), std::optional<std::string>((folder.path() / "missing.wav").string()),
          std::optional<std::string>(empty.string())}) {
        player.load(path);
        settle();
        EXPECT_FALSE(player.isLoaded().get());
        EXPECT_EQ(player.duration().get(), 0);
    }
    // A silent file still loads.
    const auto silent = folder.path() / "silent.wav";
    testing::writeWav(silent, std::vector<float>(rate * 3, 0.0f), rate);
    load(silent.string());
    EXPECT_TRUE(player.isLoaded().get());
    EXPECT_DOUBLE_EQ(player.duration().get(), 3.0);

    // The worker opens the file; the GUI thread's part of the load reads nothing of it, so a file that is gone by
    // then still plays.
    const auto gone = tone("gone.wav", 2.0);
    player.load(gone);
    main.runUntilIdle();
    // Confirms that the worker really had the file to process before it is removed; otherwise the
    // test would prove nothing.
    ASSERT_GT(worker.runUntilIdle(), 0u);
    std::filesystem::remove(gone);
    settle();
    EXPECT_TRUE(player.isLoaded().get());
    EXPECT_DOUBLE_EQ(player.duration().get(), 2.0);
}

TEST_F(AudioPlayerTests, ADurationTheContainerOnlyEstimatesIsCountedFromTheSamples) {
    const auto file = folder.path() / "unannounced.mp3";
    // The file carries no length header, so the expected duration comes from decoding it, not from
    // its metadata.
    ASSERT_TRUE(testing::writeMp3WithoutLengthHeader(file));
    load(file.string());
    ASSERT_TRUE(player.isLoaded().get());
    EXPECT_NEAR(player.duration().get(), testing::decodedSeconds(file), 0.05);
}

TEST_F(AudioPlayerTests, OnlyTheLastOfTwoQuickLoadsAndNoLoadAfterATeardownCompletes) {
    // Neither executor runs between the two calls, so the first load is still unfinished when the
    // second replaces it. The different lengths show which one won.
    player.load(tone("first.wav", 2.0));
    player.load(tone("second.wav", 3.0));
    settle();
    EXPECT_TRUE(player.isLoaded().get());
    EXPECT_DOUBLE_EQ(player.duration().get(), 3.0);

    // The measurement has finished when the teardown comes; the load must not complete after it.
    player.load(tone("third.wav", 4.0));
    // Only the worker runs, which leaves the completion for the main executor. The teardown then
    // has to make that outstanding completion void.
    worker.runUntilIdle();
    player.teardown();
    settle();
    EXPECT_FALSE(player.isLoaded().get());
}

TEST_F(AudioPlayerTests, PlaysToTheEndThenRewindsAndStartsOverFromTheBeginning) {
    load(tone("short.wav", 1.0));
    player.togglePlay();
    EXPECT_TRUE(player.isPlaying().get());
    step(0.5);
    EXPECT_NEAR(player.currentTime().get(), 0.45, 0.1);
    // Makes 1.1 s in all for a tone of 1.0 s, so the end is passed with a little to spare.
    step(0.6);
    EXPECT_FALSE(player.isPlaying().get());
    EXPECT_EQ(player.currentTime().get(), 0);

    // The quiet tone was raised by 12 dB and nothing passed full scale.
    float peak = 0;
    for (float s : output->played) peak = std::max(peak, std::fabs(s));
    // The raised level is -20 dB, an RMS of 0.1, and a sine peaks at the square root of two times
    // its RMS: about 0.141.
    EXPECT_NEAR(peak, std::pow(10.0f, (-32.0f + 12.0f) / 20.0f) * std::sqrt(2.0f), 0.01);

    player.togglePlay();
    step(0.3);
    EXPECT_TRUE(player.isPlaying().get());
    EXPECT_NEAR(player.currentTime().get(), 0.25, 0.1);
}

TEST_F(AudioPlayerTests, PausesAndResumesWhereItWas) {
    load(tone("long.wav", 10.0));
    player.togglePlay();
    step(1.0);
    player.togglePlay();
    EXPECT_FALSE(player.isPlaying().get());
    const double pausedAt = player.currentTime().get();
    // Time goes on while the player is paused, yet the position must stay exactly where it was.
    step(2.0);
    EXPECT_EQ(player.currentTime().get(), pausedAt);
    player.togglePlay();
    step(1.0);
    // One second before the pause and one after it make 2.0. The tolerance covers one publishing
    // interval of 0.15 s.
    EXPECT_NEAR(player.currentTime().get(), 2.0, 0.16);
}

TEST_F(AudioPlayerTests, SeeksWithinTheFileAndKeepsAPausedPlayerPaused) {
    load(tone("long.wav", 10.0));
    // Targets outside the file are clamped: 100 becomes the duration of 10, and -3 below becomes
    // 0.
    player.seek(100, false);
    EXPECT_DOUBLE_EQ(player.currentTime().get(), 10.0);
    EXPECT_FALSE(player.isPlaying().get());
    player.seek(-3, false);
    EXPECT_EQ(player.currentTime().get(), 0);
    player.seek(4.0, false);
    step(1.0);
    EXPECT_DOUBLE_EQ(player.currentTime().get(), 4.0);
    EXPECT_FALSE(player.isPlaying().get());
    // Playback must begin at the position set while paused, so one second later it is near 5 and
    // not near 1.
    player.togglePlay();
    step(1.0);
    EXPECT_NEAR(player.currentTime().get(), 5.0, 0.16);
}

TEST_F(AudioPlayerTests, TicksRightAfterASeekDoNotMoveThePosition) {
    load(tone("long.wav", 30.0));
    player.togglePlay();
    step(1.0);
    player.seek(20.0, false);
    EXPECT_TRUE(player.isPlaying().get());
    std::vector<double> published;
    // Subscribing doesn't deliver the current value, so anything collected here comes from a later
    // publication.
    const Subscription connection = player.currentTime().subscribe([&](const double& t) { published.push_back(t); });
    // For this quarter of a second the position must hold at the seek target, so that a reading
    // from before the seek can't pull it back.
    step(0.25);
    EXPECT_TRUE(published.empty());
    EXPECT_DOUBLE_EQ(player.currentTime().get(), 20.0);
    step(0.5);
    // Playback itself has gone on for 0.75 s since the seek, to 20.75. With up to 0.15 s of delay,
    // the published value lies between 20.6 and 20.75.
    EXPECT_NEAR(player.currentTime().get(), 20.6, 0.16);
}

TEST_F(AudioPlayerTests, PublishesThePositionAboutEveryHundredFiftyMilliseconds) {
    load(tone("long.wav", 30.0));
    int publications = 0;
    const Subscription connection = player.currentTime().subscribe([&](const double&) { ++publications; });
    player.togglePlay();
    step(3.0);
    // Twenty ticks a second, one publication every third tick.
    EXPECT_EQ(publications, 20);
}

TEST_F(AudioPlayerTests, ASentencePlaysAloneWithItsMarginsAndPausesAtItsEnd) {
    load(tone("minute.wav", 60.0));
    // Playback begins 0.15 s before the requested start, hence 4.85. The index is only reported
    // back, so that the sentence being played can be recognised.
    player.playBounded(5.0, 5.3, 3);
    EXPECT_TRUE(player.isPlaying().get());
    EXPECT_DOUBLE_EQ(player.currentTime().get(), 4.85);
    EXPECT_EQ(player.boundedPlaybackSentenceIndex().get(), 3);

    const double started = clock.monotonicNow();
    // Stays negative if playback doesn't stop within three virtual seconds, which makes the
    // comparison below fail instead of looping forever.
    double stoppedAfter = -1;
    while (clock.monotonicNow() - started < 3.0) {
        step(0.01);
        if (!player.isPlaying().get()) {
            stoppedAfter = clock.monotonicNow() - started;
            break;
        }
    }
    // 4.85 s to 6.05 s is 1.2 s of audio; the 0.05 s timer notices within a tick.
    EXPECT_NEAR(stoppedAfter, 1.2, 0.08);
    // Exact although the timer may notice the end late: the position is set to the bound, not to
    // the last reading.
    EXPECT_DOUBLE_EQ(player.currentTime().get(), 6.05);
    EXPECT_EQ(player.boundedPlaybackSentenceIndex().get(), std::nullopt);

    // A sentence after the end of the file plays nothing.
    player.playBounded(70, 71, 9);
    EXPECT_FALSE(player.isPlaying().get());
    EXPECT_EQ(player.boundedPlaybackSentenceIndex().get(), std::nullopt);
}

TEST_F(AudioPlayerTests, ASeekFromTheProgressBarCancelsBoundedPlayback) {
    load(tone("minute.wav", 60.0));
    player.playBounded(10.0, 10.5, 1);
    step(0.2);
    player.seek(30.0, false);
    EXPECT_EQ(player.boundedPlaybackSentenceIndex().get(), std::nullopt);
    // Long enough to show that the old bound is gone: 30 plus 2 is 32, and the player is still
    // running there.
    step(2.0);
    EXPECT_TRUE(player.isPlaying().get());
    // Published at most 0.15 s ago.
    EXPECT_GE(player.currentTime().get(), 31.84);
    EXPECT_LE(player.currentTime().get(), 32.0);
}

TEST_F(AudioPlayerTests, CyclesThroughTheThreeRatesAndPlaysFasterAtOnce) {
    // The order is 1, 1.5, 2 and back to 1, and it can be stepped through before anything is
    // loaded.
    EXPECT_EQ(player.rateLabel(), "1×");
    player.cycleRate();
    EXPECT_EQ(player.rate().get(), 1.5f);
    EXPECT_EQ(player.rateLabel(), "1.5×");
    player.cycleRate();
    EXPECT_EQ(player.rateLabel(), "2×");
    player.cycleRate();
    EXPECT_EQ(player.rate().get(), 1.0f);

    load(tone("long.wav", 30.0));
    player.togglePlay();
    step(1.0);
    // Two steps take the rate from 1 to 2 during playback, without a pause or a seek to apply it.
    player.cycleRate();
    player.cycleRate();
    step(1.0);
    // One second at 1× and one at 2×, published at most 0.15 s (0.3 s of audio) ago.
    EXPECT_GE(player.currentTime().get(), 2.68);
    EXPECT_LE(player.currentTime().get(), 3.02);
    // The rate survives a teardown and a new load.
    player.teardown();
    EXPECT_EQ(player.rate().get(), 2.0f);
}

TEST_F(AudioPlayerTests, AnOutputThatCannotOpenLeavesThePlayerStopped) {
    // Set before the load, which still succeeds: a failing output shows only when playback is
    // requested.
    output->failOpen = 1;
    load(tone("long.wav", 5.0));
    ASSERT_TRUE(player.isLoaded().get());
    player.togglePlay();
    EXPECT_FALSE(player.isPlaying().get());
    output->failOpen = 0;
    // The failed attempt must leave the loaded file in place, so that a second try works without
    // another load.
    player.togglePlay();
    EXPECT_TRUE(player.isPlaying().get());
}

}  // namespace
}  // namespace lumenvale
