#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "App/History/HistoryPronunciationAudioPlayer.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Audio/AudioFileReader.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Audio/PulseAudioOutput.hpp"
#include "Platform/Network/CachingHttpsFetcher.hpp"
#include "Platform/Network/CurlHttpsFetcher.hpp"
#include "Tests/App/Words/CountingAlertSound.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Support/LoopbackHttpsSite.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

using namespace std::chrono_literals;

// The real stack end to end: the dictionary's pages and clips from a local TLS site under the dictionary's own host
// name, the fetch over libcurl on a worker, the clip decoded by FFmpeg and played through a private PulseAudio
// daemon's null sink.
class HistoryPronunciationAudioPlayerPulseAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pulse.ready()) << pulse.error();
        ASSERT_EQ(monitor.connect(), 0);
        ASSERT_EQ(monitor.createStream("monitor", AudioFormat{16000, 1}, 0), 0);
        ASSERT_EQ(monitor.connectStream(pulse.monitorName(),
                                        [this](AudioPCMBuffer&& buffer) {
                                            std::lock_guard lock(mutex);
                                            for (float s : buffer.channel(0)) {
                                                if (std::fabs(s) > 0.02f) ++loudFrames;
                                            }
                                        }),
                  0);
        ASSERT_EQ(monitor.startStream(), 0);
    }

    // Runs the main executor until the request is over (fetched and played, or given up), at most `limit`.
    std::chrono::steady_clock::duration playUntilIdle(HistoryPronunciationAudioPlayer& player,
                                                       std::chrono::seconds limit) {
        const auto started = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - started < limit) {
            main.runUntilIdle();
            if (!player.isLoading() && !player.isPlaying()) break;
            std::this_thread::sleep_for(5ms);
        }
        return std::chrono::steady_clock::now() - started;
    }
    std::size_t heard() {
        std::lock_guard lock(mutex);
        return loudFrames;
    }

    testing::PulseAudioTestServer pulse;
    PulseAudioCaptureBackend monitor{5.0};
    std::mutex mutex;
    std::size_t loudFrames = 0;
    testing::LoopbackHttpsSite site{{"dictionary.cambridge.org"}};
    CurlHttpsFetcher network{{.caFile = site.caFile(), .connectTo = site.connectTo(), .timeoutSeconds = 4}};
    CachingHttpsFetcher fetcher{network, {}};
    ManualExecutor main;
    CountingAlertSound alert;
    HistoryPronunciationAudioPlayer player{{main, ThreadPool::shared(), fetcher, PulseAudioOutput::factory(), alert}};
};

TEST_F(HistoryPronunciationAudioPlayerPulseAudio, ASpokenWordFoundThroughTheLookupPagePlaysToItsEnd) {
    TemporaryFolder folder;
    ASSERT_TRUE(testing::runProgram({"espeak-ng", "-v", "en-us", "-w", (folder / "word.wav").string(), "apple"}));
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-i", (folder / "word.wav").string(), "-c:a",
                                     "libmp3lame", "-b:a", "64k", (folder / "word.mp3").string()}));
    // How many frames of the word are loud, as the monitor hears them (16 kHz mono).
    auto reader = AudioFileReader::open(folder / "word.mp3", AudioFormat{16000, 1});
    ASSERT_TRUE(reader);
    std::size_t loudInClip = 0;
    std::vector<float> chunk(4096);
    while (const std::size_t frames = reader->read(chunk)) {
        for (std::size_t i = 0; i < frames; ++i) loudInClip += std::fabs(chunk[i]) > 0.02f ? 1 : 0;
    }
    ASSERT_GT(loudInClip, 1000u);
    // No clip at the direct address; the look-up page names the one to play.
    site.serve("/dictionary/english/apple", "text/html; charset=utf-8",
               R"(<span class="us dpron-i"><audio><source type="audio/mpeg" )"
               R"(src="/media/english/us_pron/u/usa/usa00/usa00123.mp3"/></audio></span>)");
    site.serve("/media/english/us_pron/u/usa/usa00/usa00123.mp3", "audio/mpeg",
               TemporaryFolder::readAll(folder / "word.mp3"));

    player.play(VocabularyPronunciationSource::cambridgeUS, "apple");
    playUntilIdle(player, 20s);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(alert.count, 0);
    std::vector<std::string> paths;
    for (const auto& seen : site.seen()) {
        paths.push_back(seen.path);
        EXPECT_EQ(seen.userAgent, "Mozilla/5.0 Lumenvale");
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/media/english/us_pron/a/app/apple/apple.mp3",
                                               "/dictionary/english/apple",
                                               "/media/english/us_pron/u/usa/usa00/usa00123.mp3"}));
    // The whole word was heard: (nearly) every loud frame of it reached the sink before the player let go. The
    // sink's resampling and the monitor's alone leave about 90 % of the clip's frames over the threshold (2867 to
    // 2879 of 3192 measured), so the floor sits below that. The monitor's delivery can lag on a loaded machine, so
    // wait for it a while.
    const std::size_t floor = loudInClip * 85 / 100;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (heard() < floor && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_GE(heard(), floor);
    EXPECT_LE(heard(), loudInClip * 11 / 10);
}

TEST_F(HistoryPronunciationAudioPlayerPulseAudio, GarbageAtAnMp3AddressSoundsTheAlertOnce) {
    site.serve("/media/english/uk_pron/a/app/apple/apple.mp3", "text/html", "<html><body>Not found</body></html>");
    player.play(VocabularyPronunciationSource::cambridgeUK, "apple");
    playUntilIdle(player, 20s);
    EXPECT_EQ(alert.count, 1);
    EXPECT_EQ(site.seen().size(), 1u);
    EXPECT_EQ(heard(), 0u);
}

}  // namespace
}  // namespace lumenvale
