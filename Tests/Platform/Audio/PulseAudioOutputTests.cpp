#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Audio/PulseAudioOutput.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"

namespace lumenvale {
namespace {

using testing::PulseAudioTestServer;
using namespace std::chrono_literals;

// Renders a 1 kHz tone and counts the frames it was asked for.
struct ToneSource {
    std::atomic<std::int64_t> rendered{0};
    std::atomic<std::int64_t> nextExpected{0};
    std::atomic<bool> numberedInOrder{true};
    AudioOutput::RenderCallback callback() {
        return [this](std::span<float> samples, std::int64_t first) {
            if (first != nextExpected.load()) numberedInOrder = false;
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = 0.5f * std::sin(2 * std::numbers::pi_v<float> * 1000 * float(first + i) / 16000);
            nextExpected = first + static_cast<std::int64_t>(samples.size());
            rendered += static_cast<std::int64_t>(samples.size());
        };
    }
};

TEST(PulseAudioOutputTests, PlaysIntoTheServerAndPausesWithoutLosingItsCount) {
    PulseAudioTestServer server;
    ASSERT_TRUE(server.ready()) << server.error();

    // Listen to what the output sink plays.
    PulseAudioCaptureBackend monitor(5.0);
    ASSERT_EQ(monitor.connect(), 0);
    std::mutex mutex;
    double loudest = 0;
    ASSERT_EQ(monitor.createStream("monitor", AudioFormat{16000, 1}, 0), 0);
    ASSERT_EQ(monitor.connectStream(server.monitorName(),
                                    [&](AudioPCMBuffer&& buffer) {
                                        std::lock_guard lock(mutex);
                                        for (float s : buffer.channel(0))
                                            loudest = std::max(loudest, double(std::fabs(s)));
                                    }),
              0);
    ASSERT_EQ(monitor.startStream(), 0);

    PulseAudioOutput output;
    ToneSource tone;
    ASSERT_EQ(output.open(AudioFormat{16000, 1}, tone.callback()), 0);
    EXPECT_TRUE(output.isOpen());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(tone.rendered.load(), 0) << "nothing is pulled before start()";

    ASSERT_EQ(output.start(), 0);
    // The test server's null sink sleeps up to 2 s before it takes the stream's latency: wait for the first frames.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (output.framesPlayed() < 1600 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(output.framesPlayed(), 1600) << "nothing was played";
    // Then it plays in real time, with little queued ahead: half a second of frames never passes sooner than the
    // server's blocks allow (a busy machine only makes it later).
    const auto before = output.framesPlayed();
    const auto startedAt = std::chrono::steady_clock::now();
    while (output.framesPlayed() - before < 8000 && std::chrono::steady_clock::now() < startedAt + 20s)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(output.framesPlayed() - before, 8000) << "playing stopped";
    EXPECT_GE(std::chrono::steady_clock::now() - startedAt, 350ms) << "played faster than real time";
    EXPECT_LT(tone.rendered.load() - output.framesPlayed(), 16000 * 0.2);

    output.pause();
    const std::int64_t heard = output.framesPlayed();
    EXPECT_LE(heard, tone.rendered.load());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(output.framesPlayed(), heard);
    const auto renderedWhilePaused = tone.rendered.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(tone.rendered.load(), renderedWhilePaused);

    // After the pause, the next frame asked for is the first one not heard.
    tone.nextExpected = heard;
    ASSERT_EQ(output.start(), 0);
    std::this_thread::sleep_for(300ms);
    output.close();
    EXPECT_TRUE(tone.numberedInOrder.load());
    EXPECT_FALSE(output.isOpen());

    monitor.stopStream();
    monitor.disconnect();
    std::lock_guard lock(mutex);
    EXPECT_GT(loudest, 0.3) << "the tone reached the sink";
}

TEST(PulseAudioOutputTests, OpenFailsWithoutAServer) {
    ScopedEnvironment server("PULSE_SERVER", "unix:/nonexistent/lumenvale-no-server");
    ScopedEnvironment autospawn("PULSE_AUTOSPAWN", "no");
    PulseAudioOutput output;
    ToneSource tone;
    EXPECT_NE(output.open(AudioFormat{16000, 1}, tone.callback()), 0);
    EXPECT_FALSE(output.isOpen());
    EXPECT_NE(output.start(), 0);
}

}  // namespace
}  // namespace lumenvale
