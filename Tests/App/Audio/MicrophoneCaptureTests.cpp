/*
 * Runs MicrophoneCapture first against a scripted fake server and then against a real PulseAudio
 * test server. The fake's tests compare the recorded server calls, the stream that was asked for
 * and the errors of a refused start, and push buffers in through deliver to see what the callbacks
 * hand on. Starts and stops are tasks spawned on a manual executor, which runToEnd drives. Final
 * results are read after the stop, because the stop flushes what was captured, and under the mutex
 * that the callbacks take too.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Audio/MicrophoneCapture.hpp"
#include "App/Audio/MicrophoneCaptureError.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Tests/App/Audio/CaptureTestSupport.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"

namespace lumenvale {
namespace {

using Step = FakeAudioServer::Step;
using testing::runToEnd;

// What a capture handed on, gathered from its tap queue.
struct Received {
    std::mutex mutex;
    std::vector<AudioPCMBuffer> buffers;
    std::vector<std::pair<std::size_t, double>> levels;  // (buffers delivered so far, level)

    // The callbacks keep this object's address, so it has to stay alive and in place until the
    // capture has stopped.
    void attach(MicrophoneCapture& capture) {
        capture.onBuffer = [this](const AudioPCMBuffer& buffer) {
            std::lock_guard lock(mutex);
            buffers.push_back(buffer);
        };
        capture.onLevel = [this](double level) {
            std::lock_guard lock(mutex);
            // The buffer count records the order of the two callbacks: the level of the eighth
            // buffer is paired with 8 only if onBuffer ran before onLevel.
            levels.emplace_back(buffers.size(), level);
        };
    }
};

class MicrophoneCaptureTests : public ::testing::Test {
protected:
    // The default input is "builtin". The true flag marks the monitor of an output, which a start
    // must refuse as a microphone.
    MicrophoneCaptureTests() {
        server->setServerInfo({"speakers", "builtin"});
        server->setSources({{"speakers.monitor", "Monitor of Speakers", {48000, 2}, true},
                            {"builtin", "Built-in Microphone", {48000, 1}},
                            {"usb", "USB Headset", {44100, 2}}});
    }

    void start(MicrophoneCapture& capture, std::optional<int> rate = std::nullopt) {
        runToEnd(main, spawn(main, capture.start(rate)));
    }
    void stop(MicrophoneCapture& capture) { runToEnd(main, spawn(main, capture.stop())); }

    std::shared_ptr<FakeAudioServer> server = FakeAudioServer::make();
    ManualExecutor main;
};

TEST_F(MicrophoneCaptureTests, StartsTheChosenDeviceInItsOwnFormat) {
    MicrophoneCapture capture(AudioInputDevices::deviceID("usb"), server->factory());
    start(capture);
    // A chosen device is first looked up in the list of sources. Its format is then read before
    // the stream is created, because without a requested rate the stream takes over the device's
    // rate and channels.
    EXPECT_EQ(server->calls(), (std::vector<std::string>{"connect", "sources", "sourceInfo", "createStream",
                                                         "connectStream", "startStream"}));
    const auto stream = server->lastStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->sourceName, "usb");
    EXPECT_EQ(stream->format, (AudioFormat{44100, 2}));
    EXPECT_EQ(stream->framesPerBuffer, 2048u);
}

TEST_F(MicrophoneCaptureTests, ARequestedRateMakesTheServerConvertToFloatMono) {
    MicrophoneCapture capture(std::nullopt, server->factory());
    start(capture, 16000);
    const auto stream = server->lastStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->sourceName, "builtin");
    EXPECT_EQ(stream->format, (AudioFormat{16000, 1}));
    // 2048 * 16000 / 48000 is 682.67, and the fraction is dropped.
    EXPECT_EQ(stream->framesPerBuffer, 682u);  // one tap of 2048 frames at 48 kHz, at 16 kHz
}

// The failures fall into three groups. A chosen device that cannot be selected gives the selection
// text, with the server's own code if the list was refused (9) and 5 otherwise. A default input or
// a requested rate that cannot be used gives the unavailable text with -1 or -2. A refused
// connect, connectStream or startStream passes on the server's domain, code and text.
TEST_F(MicrophoneCaptureTests, StartFailuresCarryTheirCodeAndTextAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> device;
        std::optional<int> rate;
        std::function<void(FakeAudioServer&)> arrange;
        std::string domain;
        int code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"unknown device", 12345u, std::nullopt, [](FakeAudioServer&) {}, "Lumenvale.MicrophoneCapture", 5,
         "无法切换到所选麦克风设备。"},
        {"a monitor is no device", AudioInputDevices::deviceID("speakers.monitor"), std::nullopt,
         [](FakeAudioServer&) {}, "Lumenvale.MicrophoneCapture", 5, "无法切换到所选麦克风设备。"},
        {"device list refused", AudioInputDevices::deviceID("usb"), std::nullopt,
         [](FakeAudioServer& s) { s.failStep(Step::sources, 9); }, "Lumenvale.MicrophoneCapture", 9,
         "无法切换到所选麦克风设备。"},
        {"rate 0", std::nullopt, std::nullopt,
         [](FakeAudioServer& s) {
             s.setSources({{"builtin", "Mic", {0, 1}}});
         },
         "Lumenvale.MicrophoneCapture", -1, "麦克风设备不可用。"},
        {"default is a monitor", std::nullopt, std::nullopt,
         [](FakeAudioServer& s) {
             s.setServerInfo({"speakers", "speakers.monitor"});
         },
         "Lumenvale.MicrophoneCapture", -1, "麦克风设备不可用。"},
        {"no default", std::nullopt, std::nullopt,
         [](FakeAudioServer& s) {
             s.setServerInfo({"speakers", ""});
         },
         "Lumenvale.MicrophoneCapture", -1, "麦克风设备不可用。"},
        {"unusable rate", std::nullopt, 0, [](FakeAudioServer&) {}, "Lumenvale.MicrophoneCapture", -2,
         "麦克风设备不可用。"},
        {"server unreachable", std::nullopt, std::nullopt, [](FakeAudioServer& s) { s.failStep(Step::connect, 6); },
         "PulseAudio", 6, "fake error 6"},
        {"stream refused", std::nullopt, std::nullopt, [](FakeAudioServer& s) { s.failStep(Step::connectStream, 7); },
         "PulseAudio", 7, "fake error 7"},
        {"start refused", std::nullopt, std::nullopt, [](FakeAudioServer& s) { s.failStep(Step::startStream, 8); },
         "PulseAudio", 8, "fake error 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each case keeps a failure arranged for one from reaching the next.
        auto fake = FakeAudioServer::make();
        fake->setServerInfo({"speakers", "builtin"});
        fake->setSources({{"speakers.monitor", "Monitor", {48000, 2}, true},
                          {"builtin", "Mic", {48000, 1}},
                          {"usb", "USB", {44100, 2}}});
        // This runs after the usual setup so that a case can replace parts of it.
        c.arrange(*fake);
        MicrophoneCapture capture(c.device, fake->factory());
        try {
            runToEnd(main, spawn(main, capture.start(c.rate)));
            // Reached only if nothing was thrown; otherwise a start that succeeds would skip the
            // three error checks unnoticed.
            ADD_FAILURE() << "the start succeeded";
        } catch (const MicrophoneCaptureError& error) {
            EXPECT_EQ(error.domain(), c.domain);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.localizedDescription(), c.text);
        }
        EXPECT_EQ(fake->openConnections(), 0);
        EXPECT_EQ(fake->openStreams(), 0);
        // With no started stream left, the fake has nowhere to put a buffer and returns false.
        EXPECT_FALSE(fake->deliver(testing::sineBuffer(0.1)));
    }
}

TEST_F(MicrophoneCaptureTests, HandsOnEveryBufferAndTheLevelOfEveryEighth) {
    MicrophoneCapture capture(std::nullopt, server->factory());
    Received received;
    received.attach(capture);
    start(capture);
    for (int i = 1; i <= 24; ++i) {
        // Buffer 8 is a sine of amplitude 0.1, 16 silence, 24 a full-scale square wave.
        AudioPCMBuffer buffer = i == 16   ? AudioPCMBuffer({48000, 1}, 2048)
                                : i == 24 ? testing::squareBuffer()
                                          : testing::sineBuffer(0.1);
        ASSERT_TRUE(server->deliver(std::move(buffer)));
        // A buffer that holds nothing is neither handed on nor counted.
        if (i == 3) {
            // Were it counted, the levels would arrive after 7, 15 and 23 received buffers instead
            // of 8, 16 and 24.
            ASSERT_TRUE(server->deliver(AudioPCMBuffer({48000, 1}, 0)));
        }
    }
    // The stop comes before the lock because the callbacks it flushes need the same mutex.
    stop(capture);
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.buffers.size(), 24u);
    ASSERT_EQ(received.levels.size(), 3u);
    EXPECT_EQ(received.levels[0].first, 8u);
    // The level is six times the RMS, capped at 1: 0.1 / √2 is 0.0707, and 6 * 0.0707 is 0.424.
    // The tolerance covers the unfinished last period of the sine.
    EXPECT_NEAR(received.levels[0].second, 6 * 0.1 / std::sqrt(2.0), 1e-3);  // ≈ 0.42
    EXPECT_EQ(received.levels[1], (std::pair<std::size_t, double>{16, 0.0}));
    EXPECT_EQ(received.levels[2], (std::pair<std::size_t, double>{24, 1.0}));
}

TEST_F(MicrophoneCaptureTests, StopTearsDownInOrderAndFlushesWhatWasCaptured) {
    MicrophoneCapture capture(std::nullopt, server->factory());
    Received received;
    received.attach(capture);
    start(capture);
    for (int i = 0; i < 5; ++i) server->deliver(testing::sineBuffer(0.1));
    // Forgets the calls of the start, so that the list compared below holds those of the stop
    // alone.
    server->clearCalls();
    stop(capture);
    {
        std::lock_guard lock(received.mutex);
        EXPECT_EQ(received.buffers.size(), 5u);
    }
    // The stream is halted, detached and released before the connection it lives on is closed.
    EXPECT_EQ(server->calls(),
              (std::vector<std::string>{"stopStream", "disconnectStream", "releaseStream", "disconnect"}));
    EXPECT_FALSE(server->deliver(testing::sineBuffer(0.1)));
    // A second stop, like a stop of a capture that never started, does nothing.
    server->clearCalls();
    stop(capture);
    EXPECT_TRUE(server->calls().empty());
}

TEST(MicrophoneCaptureLevelTests, Levels) {
    // A buffer without frames or without channels gives no value, which keeps it apart from
    // silence, whose level is 0.
    EXPECT_EQ(MicrophoneCapture::rms(AudioPCMBuffer({48000, 1}, 0)), std::nullopt);
    EXPECT_EQ(MicrophoneCapture::rms(AudioPCMBuffer({48000, 0}, 16)), std::nullopt);
    // Only the first channel counts.
    AudioPCMBuffer stereo = testing::squareBuffer({48000, 2});
    for (float& s : stereo.channel(1)) s = 0;
    EXPECT_DOUBLE_EQ(*MicrophoneCapture::rms(stereo), 1.0);
    // An RMS of 1/6 already reads full.
    EXPECT_DOUBLE_EQ(*MicrophoneCapture::rms(testing::sineBuffer(0.25)), 1.0);
}

class MicrophoneCapturePulseAudioTests : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a server.
    void SetUp() override { ASSERT_TRUE(pulse.ready()) << pulse.error(); }

    // Starts, waits for `count` buffers, stops.
    std::vector<AudioPCMBuffer> capture(std::optional<std::uint32_t> device, std::optional<int> rate,
                                        std::size_t count) {
        MicrophoneCapture microphone(device);
        Received received;
        received.attach(microphone);
        runToEnd(main, spawn(main, microphone.start(rate)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Nothing runs main in this loop, so the buffers have to arrive without it. On a time-out
        // the function returns what came so far, which is why callers assert the count first.
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // The lock ends before the sleep, or the callbacks would be kept waiting through
                // it.
                std::lock_guard lock(received.mutex);
                if (received.buffers.size() >= count) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The stop has to finish before this function returns, since the callbacks point at
        // received, which is destroyed before microphone.
        runToEnd(main, spawn(main, microphone.stop()));
        std::lock_guard lock(received.mutex);
        return received.buffers;
    }

    testing::PulseAudioTestServer pulse;
    ManualExecutor main;
};

// Estimates a frequency from the steps up through zero in the first channel. The buffers are
// joined first, so a crossing on a seam counts as well. Ten buffers of 2048 frames make 20480
// samples, where one crossing more or less moves the result by 48000 / 20480 = 2.3 Hz. The list
// must not be empty, because front() is read and the sample count is the divisor.
double risingCrossingsPerSecond(const std::vector<AudioPCMBuffer>& buffers) {
    std::vector<float> samples;
    for (const auto& b : buffers) samples.insert(samples.end(), b.channel(0).begin(), b.channel(0).end());
    int rises = 0;
    // A sample of exactly 0 ends a rise but does not begin one, so -1, 0, 1 counts once.
    for (std::size_t i = 1; i < samples.size(); ++i) rises += samples[i - 1] < 0 && samples[i] >= 0;
    return rises * buffers.front().format().sampleRate / static_cast<double>(samples.size());
}

TEST_F(MicrophoneCapturePulseAudioTests, CapturesTheVirtualMicrophone) {
    const auto id = AudioInputDevices::deviceID(testing::PulseAudioTestServer::microphoneName);
    const auto buffers = capture(id, std::nullopt, 10);
    ASSERT_GE(buffers.size(), 10u);
    for (const auto& b : buffers) {
        EXPECT_EQ(b.format(), (AudioFormat{48000, 1}));
        EXPECT_EQ(b.frameLength(), 2048u);
    }
    EXPECT_NEAR(risingCrossingsPerSecond(buffers), testing::PulseAudioTestServer::microphoneFrequency, 10);
}

TEST_F(MicrophoneCapturePulseAudioTests, ConvertsTheDefaultInputToARequestedRate) {
    const auto buffers = capture(std::nullopt, 16000, 10);
    ASSERT_GE(buffers.size(), 10u);
    for (const auto& b : buffers) {
        EXPECT_EQ(b.format(), (AudioFormat{16000, 1}));
        EXPECT_EQ(b.frameLength(), 682u);
    }
    // Ten buffers of 682 frames last about 0.43 s, as long as ten of 2048 at 48 kHz, so the same
    // tolerance fits. Samples still at 48 kHz but labelled 16 kHz would read as a third of the
    // frequency.
    EXPECT_NEAR(risingCrossingsPerSecond(buffers), testing::PulseAudioTestServer::microphoneFrequency, 10);
}

TEST_F(MicrophoneCapturePulseAudioTests, AnUnknownDeviceFailsWithTheSelectionError) {
    MicrophoneCapture microphone(424242u);
    try {
        runToEnd(main, spawn(main, microphone.start(std::nullopt)));
        ADD_FAILURE() << "the start succeeded";
    } catch (const MicrophoneCaptureError& error) {
        EXPECT_EQ(error.domain(), "Lumenvale.MicrophoneCapture");
        EXPECT_EQ(error.localizedDescription(), "无法切换到所选麦克风设备。");
    }
}

}  // namespace
}  // namespace lumenvale
