/*
 * Checks how a short probe recording of the system output turns into granted, denied or unknown.
 * The fixture runs the probe on a hand-driven executor with virtual time against a fake server: a
 * test waits until the probe has registered its timeout, plays the server's part, then moves time
 * forward. The last test uses a real PulseAudio server and real timers, then a socket path where
 * no server listens. The fake's counts of open connections and streams show whether a probe
 * cleaned up after itself.
 */
#include <gtest/gtest.h>

#include "App/Audio/SystemAudioPermissionProber.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Tests/App/Audio/CaptureTestSupport.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"

namespace lumenvale {
namespace {

using Step = FakeAudioServer::Step;
using testing::runToEnd;

class SystemAudioPermissionProberTests : public ::testing::Test {
protected:
    SystemAudioPermissionProberTests() {
        server->setServerInfo({"speakers", "mic"});
        server->setSinks({{"speakers", "speakers.monitor", {48000, 2}}});
    }

    // Runs a probe; `whileWaiting` plays the server's part once the probe waits.
    PermissionStatus probe(
        double timeout, const std::function<void()>& whileWaiting = [] {}) {
        auto handle = spawn(main, prober.run(timeout));
        // Ends either when the probe finishes early or when it registers its timeout; without the
        // isDone half, a probe that fails before waiting would loop forever. The sleep gives work
        // on other threads time to post back.
        while (!handle.isDone() && timers.pendingCount() == 0) {
            if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Read before time moves, since a timer that fires is no longer pending.
        waited = timers.pendingCount() > 0;
        whileWaiting();
        // Virtual time jumps by the whole timeout, so a 1.5 second wait costs no real 1.5 seconds.
        timers.advance(timeout);
        return runToEnd(main, handle);
    }

    std::shared_ptr<FakeAudioServer> server = FakeAudioServer::make();
    ManualExecutor main;
    // Declaration order matters: timers takes clock, and prober takes timers and the server's
    // factory, so each must be built before its user.
    VirtualClock clock;
    ManualTimerService timers{clock};
    SystemAudioPermissionProber prober{timers, server->factory()};
    bool waited = false;
};

TEST_F(SystemAudioPermissionProberTests, AnyBytesMeanGrantedAndOnlyEmptyBuffersMeanDenied) {
    // A buffer of length 0 arrives but carries no bytes, which means denied; length 1 is already
    // enough for granted.
    EXPECT_EQ(probe(1.5, [&] { server->deliver(AudioPCMBuffer({48000, 1}, 0)); }), PermissionStatus::denied);
    EXPECT_TRUE(waited);
    EXPECT_EQ(probe(1.5, [&] { server->deliver(AudioPCMBuffer({48000, 1}, 1)); }), PermissionStatus::granted);
    EXPECT_EQ(server->lastStream()->streamName, "Lumenvale Permission Probe");
    // The server info also names "mic"; recording that would say nothing about system audio.
    EXPECT_EQ(server->lastStream()->sourceName, "speakers.monitor");
    const auto calls = server->calls();
    // The list holds the calls of both probes, so only the last four are compared: the stream is
    // stopped, disconnected and released before the connection closes.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"stopStream", "disconnectStream", "releaseStream", "disconnect"}));
    EXPECT_EQ(server->openConnections(), 0);
    EXPECT_EQ(server->openStreams(), 0);
}

// A suspended sink feeds its monitor nothing at all for a while: silence from the probe is no denial.
TEST_F(SystemAudioPermissionProberTests, NoBufferWithinTheWaitIsUnknown) {
    EXPECT_EQ(probe(1.5), PermissionStatus::unknown);
    EXPECT_TRUE(waited);
    EXPECT_EQ(server->openConnections(), 0);
    EXPECT_EQ(server->openStreams(), 0);
}

TEST_F(SystemAudioPermissionProberTests, AProbeThatCannotBeBuiltIsUnknownAtOnceAndLeavesNothing) {
    for (Step step : {Step::connect, Step::serverInfo, Step::sinkInfo, Step::createStream, Step::connectStream,
                      Step::startStream}) {
        SCOPED_TRACE(FakeAudioServer::toString(step));
        // A new fake for each step keeps one step's failure from reaching the next round.
        auto fake = FakeAudioServer::make();
        fake->setServerInfo({"speakers", "mic"});
        fake->setSinks({{"speakers", "speakers.monitor", {48000, 2}}});
        fake->failStep(step, 3);
        SystemAudioPermissionProber failing(timers, fake->factory());
        // Time is never advanced here, so the answer can't come from a timeout running out.
        EXPECT_EQ(runToEnd(main, spawn(main, failing.run(1.5))), PermissionStatus::unknown);
        EXPECT_EQ(timers.pendingCount(), 0u);  // it never waited
        EXPECT_EQ(fake->openConnections(), 0);
        EXPECT_EQ(fake->openStreams(), 0);
    }
}

TEST_F(SystemAudioPermissionProberTests, AZeroTimeoutOrACancelledWaitAnswersWithWhatArrivedSoFar) {
    EXPECT_EQ(runToEnd(main, spawn(main, prober.run(0))), PermissionStatus::unknown);

    auto handle = spawn(main, prober.run(60));
    while (timers.pendingCount() == 0) {
        if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Delivered before the cancel, so the cancelled wait still answers granted, long before its 60
    // seconds are over.
    server->deliver(AudioPCMBuffer({48000, 1}, 512));
    handle.cancel();
    EXPECT_EQ(runToEnd(main, handle), PermissionStatus::granted);
    EXPECT_EQ(server->openConnections(), 0);
}

TEST(SystemAudioPermissionProberPulseAudioTests, SilencePlayedOnTheOutputIsGrantedAndNoServerIsUnknown) {
    ManualExecutor main;
    {
        testing::PulseAudioTestServer pulse;
        ASSERT_TRUE(pulse.ready()) << pulse.error();
        const auto silence = pulse.folder() / "silence.wav";
        testing::PulseAudioTestServer::writeWav(silence, std::vector<float>(3 * 48000, 0.0f), 48000);
        // An idle null sink feeds its monitor only in blocks of two seconds; something playing, even digital
        // silence, gets it going within that time.
        std::thread player([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pulse.play(silence);
        });
        ThreadTimerService timers(main);
        SystemAudioPermissionProber prober(timers);
        // The 2.5 seconds outlast the 0.1 second start delay plus one two-second block, so a
        // buffer can arrive in time.
        EXPECT_EQ(runToEnd(main, spawn(main, prober.run(2.5))), PermissionStatus::granted);
        player.join();
    }
    // A writable array, because mkdtemp replaces the XXXXXX in place.
    char folder[] = "/tmp/lumenvale-nopulse-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The new folder is empty, so the socket path can't exist. The variable holds for the whole
    // process and is unset below so that later tests don't inherit it.
    setenv("PULSE_SERVER", (std::string("unix:") + folder + "/missing").c_str(), 1);
    VirtualClock clock;
    ManualTimerService timers(clock);
    SystemAudioPermissionProber prober(timers);
    EXPECT_EQ(runToEnd(main, spawn(main, prober.run(0.5))), PermissionStatus::unknown);
    unsetenv("PULSE_SERVER");
    rmdir(folder);
}

}  // namespace
}  // namespace lumenvale
