/*
 * Drives SystemAudioCapture through starting, preparing, stopping with or without keeping the
 * stream, losing the stream to the server, and reporting to its delegate. The fixture's tests use
 * a fake server that records calls and is fed buffers by hand, with a manual executor and virtual
 * timers, so that ten seconds of silence take no real time. They call settle to run work waiting
 * on the executor before reading reports that depend on it. The tests at the end use a real
 * PulseAudio server and play sound into its default output. What the delegate gathers is guarded
 * by its mutex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>

#include "App/Audio/SystemAudioCapture.hpp"
#include "App/Audio/SystemAudioCaptureError.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Tests/App/Audio/CaptureTestSupport.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

using CaptureErrorKind = SystemAudioCaptureError::Kind;
using Step = FakeAudioServer::Step;
using testing::runToEnd;

// All four callbacks take one mutex. Levels and failures are stored with the number of buffers
// received before them, so a test can check the order across callbacks as well as their content.
class RecordingDelegate final : public SystemAudioCaptureDelegate {
public:
    void systemAudioCaptureDidOutput(SystemAudioCapture&, const AudioPCMBuffer& buffer) override {
        std::lock_guard lock(mutex);
        buffers.push_back(buffer);
    }
    void systemAudioCaptureDidUpdateLevel(SystemAudioCapture&, double level) override {
        std::lock_guard lock(mutex);
        levels.emplace_back(buffers.size(), level);
    }
    void systemAudioCaptureDidStartSilent(SystemAudioCapture&) override {
        std::lock_guard lock(mutex);
        // The thread is kept so that a test can prove where the notice was delivered.
        silentNotices.push_back(std::this_thread::get_id());
    }
    void systemAudioCaptureDidFail(SystemAudioCapture&, const std::string& message) override {
        std::lock_guard lock(mutex);
        failures.emplace_back(buffers.size(), message);
    }

    std::mutex mutex;
    std::vector<AudioPCMBuffer> buffers;
    std::vector<std::pair<std::size_t, double>> levels;
    std::vector<std::thread::id> silentNotices;
    std::vector<std::pair<std::size_t, std::string>> failures;  // buffers received before, text
};

class SystemAudioCaptureTests : public ::testing::Test {
protected:
    SystemAudioCaptureTests() {
        server->setServerInfo({"speakers", "mic"});
        // At 44100 Hz and two channels, this sink lets the tests tell a rate read from the sink
        // apart from the mono layout the capture asks for.
        server->setSinks({{"speakers", "speakers.monitor", {44100, 2}}});
        capture.setDelegate(delegate);
    }

    void start() { runToEnd(main, spawn(main, capture.start())); }
    // Lets the main executor run what is waiting; buffers are handled as they are delivered.
    void settle() { main.runUntilIdle(); }
    std::size_t silentNotices() {
        std::lock_guard lock(delegate->mutex);
        return delegate->silentNotices.size();
    }

    std::shared_ptr<FakeAudioServer> server = FakeAudioServer::make();
    ManualExecutor main;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Declared last because it is built from the executor, the timers and the server, and is
    // therefore destroyed before them.
    SystemAudioCapture capture{main, timers, server->factory()};
};

TEST_F(SystemAudioCaptureTests, StartsAMonoStreamOnTheDefaultOutputsMonitor) {
    start();
    EXPECT_EQ(server->calls(), (std::vector<std::string>{"connect", "serverInfo", "sinkInfo", "createStream",
                                                         "connectStream", "startStream"}));
    const auto stream = server->lastStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->sourceName, "speakers.monitor");
    // The rate follows the sink, but the stream has one channel although the sink has two.
    EXPECT_EQ(stream->format, (AudioFormat{44100, 1}));
    EXPECT_TRUE(capture.isRunning());
    EXPECT_EQ(capture.audioFormat(), (AudioFormat{44100, 1}));
}

// Each step that can fail has its own kind and message, and the status carries the server's error
// number. Only steps that had succeeded are undone: after a refused startStream come
// disconnectStream, releaseStream and disconnect but no stopStream, and after a refused
// createStream there is only the connection to close.
TEST_F(SystemAudioCaptureTests, AFailedStepIsUndoneNewestFirstAndChangesNothing) {
    struct Case {
        std::function<void(FakeAudioServer&)> arrange;
        CaptureErrorKind kind;
        int status;
        std::string message;
        std::vector<std::string> undo;  // calls after the failing step
    };
    const std::vector<Case> cases = {
        {[](FakeAudioServer& s) { s.failStep(Step::connect, 6); },
         CaptureErrorKind::failedToCreateTap,
         6,
         "无法连接声音服务器：fake error 6。",
         {}},
        {[](FakeAudioServer& s) { s.failStep(Step::serverInfo, 11); },
         CaptureErrorKind::failedToReadTapUID,
         11,
         "找不到电脑正在使用的声音输出：fake error 11。",
         {"disconnect"}},
        {[](FakeAudioServer& s) {
             s.setServerInfo({"", "mic"});
         },
         CaptureErrorKind::failedToReadTapUID,
         5,
         "找不到电脑正在使用的声音输出：fake error 5。",
         {"disconnect"}},
        {[](FakeAudioServer& s) { s.failStep(Step::sinkInfo, 5); },
         CaptureErrorKind::failedToReadTapFormat,
         5,
         "无法读取声音输出的格式：fake error 5。",
         {"disconnect"}},
        {[](FakeAudioServer& s) {
             // The server answers this request, so there is no error number to pass on and the
             // status is 0. The rate of 0 is what makes the format unusable.
             s.setSinks({{"speakers", "speakers.monitor", {0, 2}}});
         },
         CaptureErrorKind::unsupportedTapFormat,
         0,
         "声音输出的格式暂不支持。",
         {"disconnect"}},
        {[](FakeAudioServer& s) { s.failStep(Step::createStream, 0x21212121); },
         CaptureErrorKind::failedToCreateAggregateDevice,
         0x21212121,
         "无法建立接收系统声音的音频流：fake error 555819297。",
         {"disconnect"}},
        {[](FakeAudioServer& s) { s.failStep(Step::connectStream, 3); },
         CaptureErrorKind::failedToCreateIOProc,
         3,
         "无法把音频流接到声音输出上：fake error 3。",
         {"releaseStream", "disconnect"}},
        {[](FakeAudioServer& s) { s.failStep(Step::startStream, -50); },
         CaptureErrorKind::failedToStartDevice,
         -50,
         "无法开始接收系统声音：fake error -50。",
         {"disconnectStream", "releaseStream", "disconnect"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        auto fake = FakeAudioServer::make();
        fake->setServerInfo({"speakers", "mic"});
        fake->setSinks({{"speakers", "speakers.monitor", {48000, 2}}});
        c.arrange(*fake);
        // It shares the executor and timers with the fixture, whose own capture is not started in
        // this test, so a timer still pending below would belong to this one.
        SystemAudioCapture failing(main, timers, fake->factory());
        try {
            runToEnd(main, spawn(main, failing.start()));
            ADD_FAILURE() << "the start succeeded";
        } catch (const SystemAudioCaptureError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.status(), c.status);
            EXPECT_EQ(error.localizedDescription(), c.message);
        }
        const auto calls = fake->calls();
        // Takes as many calls from the end as the case expects; the calls before them belong to
        // the attempted start.
        const std::vector<std::string> undo(calls.end() - static_cast<std::ptrdiff_t>(c.undo.size()), calls.end());
        EXPECT_EQ(undo, c.undo);
        EXPECT_EQ(fake->openConnections(), 0);
        EXPECT_EQ(fake->openStreams(), 0);
        EXPECT_FALSE(failing.isRunning());
        EXPECT_EQ(failing.audioFormat(), std::nullopt);
        // A failed start must not leave the check for silence armed, or a notice could follow for
        // a capture that is not running.
        EXPECT_EQ(timers.pendingCount(), 0u);
    }
}

// The number is followed by its four bytes as text, highest first, only if each byte lies between
// 0x20 and 0x7E. The bytes 77 68 61 74 give "what", and 21 20 7E 20 include both ends of the
// range, space and tilde. Small numbers drop out through their zero bytes, and -1 through its FF
// bytes.
TEST_F(SystemAudioCaptureTests, StatusTexts) {
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "0"},
        {6, "6"},
        {-1, "-1"},
        {0x77686174, "2003329396 (what)"},
        {0x21207E20, "555777568 (! ~ )"},
        {0x7F686174, "2137547124"},  // DEL is not printable
        {static_cast<std::int32_t>(0x80000000), "-2147483648"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(SystemAudioCaptureError::describe(status), text) << status;
}

// Prepared ahead, the stream waits attached and paused; the start only checks the default output and lets it go.
TEST_F(SystemAudioCaptureTests, APreparedCaptureStartsWithOneCheckAndTheStreamsStart) {
    runToEnd(main, spawn(main, capture.prepare()));
    EXPECT_EQ(server->calls(),
              (std::vector<std::string>{"connect", "serverInfo", "sinkInfo", "createStream", "connectStream"}));
    EXPECT_TRUE(capture.isPrepared());
    EXPECT_FALSE(capture.isRunning());
    // The stream is attached but not started, so the fake takes no audio for it.
    EXPECT_FALSE(server->deliver(testing::sineBuffer(0.1, {44100, 1}, 512)));
    // Preparing again, or while prepared, takes no step.
    server->clearCalls();
    runToEnd(main, spawn(main, capture.prepare()));
    EXPECT_TRUE(server->calls().empty());

    start();
    // The default output may have changed since the preparation, so serverInfo is asked again. The
    // other steps are already done and are not repeated.
    EXPECT_EQ(server->calls(), (std::vector<std::string>{"serverInfo", "startStream"}));
    EXPECT_FALSE(capture.isPrepared());
    EXPECT_EQ(capture.audioFormat(), (AudioFormat{44100, 1}));
    // The start took over the prepared connection instead of opening a second one.
    EXPECT_EQ(server->openConnections(), 1);
    ASSERT_TRUE(server->deliver(testing::sineBuffer(0.1, {44100, 1}, 512)));
    {
        std::lock_guard lock(delegate->mutex);
        EXPECT_EQ(delegate->buffers.size(), 1u);
    }
    // The running stream reports its loss as one started from scratch does.
    ASSERT_TRUE(server->loseStream(6));
    settle();
    {
        std::lock_guard lock(delegate->mutex);
        EXPECT_EQ(delegate->failures.size(), 1u);
    }

    // While running, preparing takes no step; stopping leaves nothing prepared.
    server->clearCalls();
    runToEnd(main, spawn(main, capture.prepare()));
    EXPECT_TRUE(server->calls().empty());
    capture.stopSync();
    EXPECT_FALSE(capture.isPrepared());
    EXPECT_EQ(server->openConnections(), 0);
}

TEST_F(SystemAudioCaptureTests, APreparedStreamOnAnOutputNoLongerTheDefaultIsReleasedAndTheStartWalksEveryStep) {
    runToEnd(main, spawn(main, capture.prepare()));
    server->setServerInfo({"headphones", "mic"});
    // The speakers stay listed, so the changed default alone makes the prepared stream unfit.
    server->setSinks({{"speakers", "speakers.monitor", {44100, 2}}, {"headphones", "headphones.monitor", {48000, 2}}});
    server->clearCalls();
    start();
    // The first serverInfo shows the mismatch. The old stream and its connection are then undone
    // completely before the new connect, so two are not open at once. The undoing includes
    // stopStream although this stream had only been prepared.
    EXPECT_EQ(server->calls(),
              (std::vector<std::string>{"serverInfo", "stopStream", "disconnectStream", "releaseStream", "disconnect",
                                        "connect", "serverInfo", "sinkInfo", "createStream", "connectStream",
                                        "startStream"}));
    EXPECT_EQ(server->lastStream()->sourceName, "headphones.monitor");
    // The format is read anew from the headphones: 48000 rather than the 44100 of the stream that
    // was released.
    EXPECT_EQ(capture.audioFormat(), (AudioFormat{48000, 1}));
    EXPECT_EQ(server->openConnections(), 1);
    EXPECT_EQ(server->openStreams(), 1);

    // A preparation the server refuses leaves the start to walk every step and report its failure.
    capture.stopSync();
    server->failStep(FakeAudioServer::Step::connect, 6);
    // runToEnd passes on what a task throws, as the failing starts show, so prepare has to keep
    // the refusal to itself for this line to pass.
    runToEnd(main, spawn(main, capture.prepare()));
    EXPECT_FALSE(capture.isPrepared());
    EXPECT_EQ(server->openConnections(), 0);
}

TEST_F(SystemAudioCaptureTests, AStreamKeptAtTheStopIsTheNextStartsUnlessTheServerDroppedIt) {
    start();
    server->clearCalls();
    capture.stopKeepingStream();
    // Only the flow of audio is halted. The connection and the attached stream remain, which is
    // what makes the next start short.
    EXPECT_EQ(server->calls(), (std::vector<std::string>{"stopStream"}));
    EXPECT_TRUE(capture.isPrepared());
    EXPECT_FALSE(capture.isRunning());
    // The format is given for a running capture only, even though the kept stream still has one.
    EXPECT_EQ(capture.audioFormat(), std::nullopt);
    EXPECT_FALSE(server->deliver(testing::sineBuffer(0.1, {44100, 1}, 512)));

    server->clearCalls();
    start();
    EXPECT_EQ(server->calls(), (std::vector<std::string>{"serverInfo", "startStream"}));
    ASSERT_TRUE(server->deliver(testing::sineBuffer(0.1, {44100, 1}, 512)));
    settle();
    {
        std::lock_guard lock(delegate->mutex);
        EXPECT_EQ(delegate->buffers.size(), 1u);
    }

    // A stream the server ended while it ran is released, not kept.
    ASSERT_TRUE(server->loseStream(6));
    settle();
    server->clearCalls();
    // A stream the server has ended cannot be started again, so this stop has to go through the
    // whole release, including the connection.
    capture.stopKeepingStream();
    EXPECT_EQ(server->calls(),
              (std::vector<std::string>{"stopStream", "disconnectStream", "releaseStream", "disconnect"}));
    EXPECT_FALSE(capture.isPrepared());
    EXPECT_EQ(server->openConnections(), 0);
}

TEST_F(SystemAudioCaptureTests, TwoStartsLeaveOneStreamAndStopUndoesInOrder) {
    start();
    // This start meets a capture that is already running. Whatever calls it makes, one connection
    // and one stream may remain, or the stop below could not bring the count to 0.
    start();
    EXPECT_EQ(server->openConnections(), 1);
    EXPECT_EQ(server->openStreams(), 1);
    server->clearCalls();
    capture.stopSync();
    EXPECT_EQ(server->calls(),
              (std::vector<std::string>{"stopStream", "disconnectStream", "releaseStream", "disconnect"}));
    EXPECT_EQ(server->openConnections(), 0);
    EXPECT_FALSE(capture.isRunning());
    server->clearCalls();
    // With nothing left to undo, a repeated stop must not reach the server, where it would release
    // the same stream twice.
    capture.stopSync();
    EXPECT_TRUE(server->calls().empty());
}

TEST_F(SystemAudioCaptureTests, AStreamTheServerEndsIsReportedOnceAfterTheBuffersBeforeIt) {
    start();
    ASSERT_TRUE(server->deliver(testing::sineBuffer(0.1, {44100, 1}, 512)));
    ASSERT_TRUE(server->deliver(testing::sineBuffer(0.1, {44100, 1}, 512)));
    ASSERT_TRUE(server->loseStream(6));
    // The fake takes no audio after the loss, so the delegate's count stays at 2.
    EXPECT_FALSE(server->deliver(testing::sineBuffer(0.1, {44100, 1}, 512)));
    settle();
    std::lock_guard lock(delegate->mutex);
    // The 2 shows that both buffers had reached the delegate before the failure did. Comparing the
    // whole list also shows that the loss was reported once.
    EXPECT_EQ(delegate->failures,
              (std::vector<std::pair<std::size_t, std::string>>{{2, "系统声音的接收中断了：fake error 6。"}}));
}

TEST_F(SystemAudioCaptureTests, ReportsTheLevelOfTheFirstAndEveryEighthBuffer) {
    start();
    for (int i = 1; i <= 24; ++i) {
        // Buffer 1 silence, 8 a sine of amplitude 0.1, 16 a full-scale square wave, 24 a square wave on the left
        // channel only: the level averages both channels.
        AudioPCMBuffer buffer = testing::sineBuffer(0.5, {44100, 1}, 512);
        if (i == 1) buffer = AudioPCMBuffer({44100, 1}, 512);
        // At 44100 Hz a 441 Hz sine has a period of 100 samples, so 512 frames hold five periods
        // and a short rest.
        if (i == 8) buffer = testing::sineBuffer(0.1, {44100, 1}, 512, 441);
        if (i == 16) buffer = testing::squareBuffer({44100, 1}, 512);
        if (i == 24) {
            // This buffer has two channels although the stream was opened with one, so the level
            // has to go by the buffer's own format.
            buffer = testing::squareBuffer({44100, 2}, 512);
            for (float& s : buffer.channel(1)) s = 0;
        }
        ASSERT_TRUE(server->deliver(std::move(buffer)));
    }
    settle();
    std::lock_guard lock(delegate->mutex);
    EXPECT_EQ(delegate->buffers.size(), 24u);
    ASSERT_EQ(delegate->levels.size(), 4u);
    // Silence has no finite decibel value and has to come out as 0.
    EXPECT_EQ(delegate->levels[0], (std::pair<std::size_t, double>{1, 0.0}));
    EXPECT_EQ(delegate->levels[1].first, 8u);
    // The scale runs from -60 dB at 0 to 0 dB at 1. The RMS here is about 0.0701, or -23.1 dB, and
    // (-23.1 + 60) / 60 is about 0.615, within the tolerance.
    EXPECT_NEAR(delegate->levels[1].second, 0.616, 1e-3);
    EXPECT_EQ(delegate->levels[2], (std::pair<std::size_t, double>{16, 1.0}));
    EXPECT_EQ(delegate->levels[3].first, 24u);
    // The squares are averaged over both channels: (1 + 0) / 2 = 0.5, which is -3.01 dB and a
    // level of 0.950. Averaging the RMS of each channel would give 0.5 as the RMS, -6.02 dB and a
    // level of 0.900.
    EXPECT_NEAR(delegate->levels[3].second, (20 * std::log10(std::sqrt(0.5)) + 60) / 60, 1e-9);
}

TEST_F(SystemAudioCaptureTests, AZeroLevelAfterAZeroIsNotReportedAgainButAfterASoundIs) {
    // Levels fall on buffers 1, 8, 16, 24, 32, 40: silence, silence, sound, silence, silence, then a new start's
    // first buffer of silence.
    start();
    for (int i = 1; i <= 32; ++i) {
        AudioPCMBuffer buffer = i == 16 ? testing::squareBuffer({44100, 1}, 512) : AudioPCMBuffer({44100, 1}, 512);
        ASSERT_TRUE(server->deliver(std::move(buffer)));
    }
    settle();
    capture.stopSync();
    start();
    ASSERT_TRUE(server->deliver(AudioPCMBuffer({44100, 1}, 512)));
    settle();
    std::lock_guard lock(delegate->mutex);
    // Buffers 8 and 32 repeat a zero and are left out. The new start counts from one again and
    // forgets the last level, so its first buffer reports 0 although the level before it was 0
    // too. It is paired with 33 because the delegate goes on counting after the first 32.
    EXPECT_EQ(delegate->levels,
              (std::vector<std::pair<std::size_t, double>>{{1, 0.0}, {16, 1.0}, {24, 0.0}, {33, 0.0}}));
}

TEST_F(SystemAudioCaptureTests, SilenceForTenSecondsIsReportedOnceOnTheMainThread) {
    start();
    // 9.9 s stays short of the limit, and the 0.1 s added below reaches it exactly.
    timers.advance(9.9);
    settle();
    EXPECT_EQ(silentNotices(), 0u);
    timers.advance(0.1);
    settle();
    ASSERT_EQ(silentNotices(), 1u);
    // The manual executor runs its work on the thread that calls it, so a notice sent through main
    // carries the test's own thread.
    EXPECT_EQ(delegate->silentNotices[0], std::this_thread::get_id());
    // A late first buffer changes nothing, and no second notice follows.
    server->deliver(testing::sineBuffer(0.1, {44100, 1}, 512));
    timers.advance(20);
    settle();
    EXPECT_EQ(silentNotices(), 1u);
}

TEST_F(SystemAudioCaptureTests, AFirstBufferBeforeTheDeadlineOrAStopCancelsTheCheck) {
    start();
    timers.advance(9.9);
    // Digital silence counts as audio.
    server->deliver(AudioPCMBuffer({44100, 1}, 512));
    settle();
    // The clock now stands at 10.1 s after the start, past the limit that the silent buffer called
    // off.
    timers.advance(0.2);
    settle();
    EXPECT_EQ(silentNotices(), 0u);

    start();
    timers.advance(5);
    // Stopped at 5 s, the capture sees the clock run on to 15 s without a notice. The pending
    // count shows that the check was removed, not merely ignored when it fell due.
    capture.stopSync();
    timers.advance(10);
    settle();
    EXPECT_EQ(silentNotices(), 0u);
    EXPECT_EQ(timers.pendingCount(), 0u);
}

// A capture on the real server the test started, its executor and timers manual.
struct RealServerCapture {
    RealServerCapture() { capture.setDelegate(delegate); }
    void run(Task<void> task) { runToEnd(main, spawn(main, std::move(task))); }

    ManualExecutor main;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // No server factory is passed here, unlike in the fixture, so the capture uses its default
    // one.
    SystemAudioCapture capture{main, timers};
};

// On a real server a prepared stream, or one kept at a stop, waits paused: sound played meanwhile brings no buffer
// (and no wake-up), and once started it hands over what is played.
TEST(SystemAudioCapturePulseAudioTests, APreparedStreamDeliversNothingUntilItsStartThenWhatIsPlayed) {
    // Declared before the capture, so the server is still there when the capture is destroyed.
    testing::PulseAudioTestServer pulse;
    ASSERT_TRUE(pulse.ready()) << pulse.error();
    std::vector<float> tone(24000);
    // Half a second of a tone with a peak of 0.4, at 0.05 * 48000 / 2π, or about 382 Hz.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.4f * static_cast<float>(std::sin(0.05 * i));
    const auto wav = pulse.folder() / "tone.wav";
    testing::PulseAudioTestServer::writeWav(wav, tone, 48000);

    RealServerCapture real;
    real.run(real.capture.prepare());
    // The first round starts the stream made by prepare, the second the one that stopKeepingStream
    // left paused.
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        ASSERT_TRUE(real.capture.isPrepared());
        ASSERT_TRUE(pulse.play(wav));
        {
            // The lock ends with this block because the delegate's callbacks need it once the
            // capture runs.
            std::lock_guard lock(real.delegate->mutex);
            EXPECT_TRUE(real.delegate->buffers.empty());
        }

        real.run(real.capture.start());
        EXPECT_FALSE(real.capture.isPrepared());
        EXPECT_EQ(real.capture.audioFormat(), (AudioFormat{48000, 1}));
        ASSERT_TRUE(pulse.play(wav));
        real.capture.stopKeepingStream();
        std::lock_guard lock(real.delegate->mutex);
        float loudest = 0;
        for (const auto& buffer : real.delegate->buffers) {
            for (float sample : buffer.channel(0)) loudest = std::max(loudest, std::abs(sample));
        }
        // The limit lies below the tone's peak of 0.4 but far above silence, so it tells played
        // sound from empty buffers without comparing samples.
        EXPECT_GT(loudest, 0.3f);
        // Without this, the next round's check that nothing arrives while paused would find the
        // buffers of this one.
        real.delegate->buffers.clear();
    }
}

// A sound server restarted between sessions drops the paused stream; once the new one answers the stream is
// prepared there again, without a session, so the next start is still the quick one.
TEST(SystemAudioCapturePulseAudioTests, APausedStreamIsPreparedAgainOnARestartedServer) {
    testing::PulseAudioTestServer pulse;
    ASSERT_TRUE(pulse.ready()) << pulse.error();
    // Counts the lines of the listing, one for each stream that records from the server. The -1
    // for a program that did not run cannot be taken for an empty list.
    const auto sourceOutputs = [] {
        const auto listed = testing::runProgram({"pactl", "list", "short", "source-outputs"});
        return listed ? std::count(listed->begin(), listed->end(), '\n') : -1;
    };
    RealServerCapture real;
    // Runs the main thread's work and lets virtual time pass until `done` holds; the server's threads post.
    const auto waitFor = [&real](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (real.main.runUntilIdle() == 0) {
                real.timers.advance(0.05);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    };

    real.run(real.capture.prepare());
    ASSERT_TRUE(real.capture.isPrepared());
    ASSERT_EQ(sourceOutputs(), 1);

    ASSERT_TRUE(pulse.killDaemon());
    // The loss has to be noticed before the restart. Otherwise the second wait could be met by the
    // old stream, whose isPrepared had not yet turned false.
    ASSERT_TRUE(waitFor([&] { return !real.capture.isPrepared(); }));
    ASSERT_TRUE(pulse.restartDaemon()) << pulse.error();
    ASSERT_TRUE(waitFor([&] { return real.capture.isPrepared(); }));
    // One stream again: the new preparation left no second one on the server.
    EXPECT_EQ(sourceOutputs(), 1);
    {
        std::lock_guard lock(real.delegate->mutex);
        // No session was running when the stream was lost, so the delegate is told of no failure.
        EXPECT_TRUE(real.delegate->failures.empty());
    }

    real.run(real.capture.start());
    EXPECT_EQ(real.capture.audioFormat(), (AudioFormat{48000, 1}));
    real.capture.stopSync();
    // Runs to its end here, while the executor and the timers still exist.
    real.run(real.capture.awaitRepreparation());
}

// The system-audio road on a real server: a known signal played into the null sink comes back from its monitor.
TEST(SystemAudioCapturePulseAudioTests, CapturesWhatIsPlayedIntoTheDefaultOutput) {
    testing::PulseAudioTestServer pulse;
    ASSERT_TRUE(pulse.ready()) << pulse.error();
    std::vector<float> signal(48000);
    // The fixed seed gives the same noise on each run, with the product wrapping at 32 bits as
    // unsigned arithmetic does. Noise is used because a tone would match itself at many offsets,
    // while here one place in the signal stands out.
    std::uint32_t seed = 12345;
    for (float& s : signal) {
        seed = seed * 1664525u + 1013904223u;
        // The shift keeps 24 bits, which a float holds exactly. Dividing by 2^24 gives a value
        // from 0 to just under 1, which is then centred on zero.
        s = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
    const auto wav = pulse.folder() / "noise.wav";
    testing::PulseAudioTestServer::writeWav(wav, signal, 48000);

    RealServerCapture real;
    real.run(real.capture.start());
    EXPECT_EQ(real.capture.audioFormat(), (AudioFormat{48000, 1}));
    ASSERT_TRUE(pulse.play(wav));
    // Gives the end of the sound time to come through the monitor before the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    real.capture.stopSync();

    std::vector<float> heard;
    {
        std::lock_guard lock(real.delegate->mutex);
        ASSERT_FALSE(real.delegate->buffers.empty());
        for (const auto& b : real.delegate->buffers) {
            EXPECT_EQ(b.format(), (AudioFormat{48000, 1}));
            heard.insert(heard.end(), b.channel(0).begin(), b.channel(0).end());
        }
        EXPECT_FALSE(real.delegate->levels.empty());
    }
    // A null sink that was idle starts its monitor a little late, so the recording may begin a few milliseconds
    // into the signal. Find where its first loud stretch sits in the signal, then compare sample by sample from
    // there on.
    const auto onset = std::find_if(heard.begin(), heard.end(), [](float s) { return std::abs(s) > 0.05f; });
    ASSERT_NE(onset, heard.end());
    const auto first = static_cast<std::size_t>(onset - heard.begin());
    constexpr std::size_t window = 256;
    // The search reads 256 samples of the recording from its first loud one, so that many have to
    // exist.
    ASSERT_GE(heard.size(), first + window);
    std::size_t position = 0;
    double bestDistance = 1e30;
    // Tries each of the 47745 places where the window fits into the signal and keeps the one with
    // the smallest sum of differences. The strict comparison keeps the earliest place on a tie.
    for (std::size_t k = 0; k + window <= signal.size(); ++k) {
        double distance = 0;
        // A place is given up once its sum reaches the best one so far, which spares much of the
        // 47745 * 256 comparisons.
        for (std::size_t i = 0; i < window && distance < bestDistance; ++i)
            distance += std::abs(heard[first + i] - signal[k + i]);
        if (distance < bestDistance) {
            bestDistance = distance;
            position = k;
        }
    }
    // Ends where the shorter of the two ends, so silence recorded after the signal is not
    // compared. If the match lies at sample 480, 48000 - 480 = 47520 samples remain, above the
    // 43200 demanded below.
    const std::size_t compared = std::min(signal.size() - position, heard.size() - first);
    EXPECT_GE(compared, signal.size() * 9 / 10) << "the signal was heard from sample " << position;
    double worst = 0;
    for (std::size_t i = 0; i < compared; ++i)
        worst = std::max(worst, static_cast<double>(std::abs(heard[first + i] - signal[position + i])));
    // In noise, one dropped or repeated sample would put the rest out of step and give differences
    // far above this limit, which leaves room only for small conversion errors.
    EXPECT_LT(worst, 0.002);
}

}  // namespace
}  // namespace lumenvale
