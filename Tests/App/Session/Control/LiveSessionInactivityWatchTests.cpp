/*
 * Tests the watch that ends a session after too long a silence, using virtual time. A session
 * first freezes the configured minutes and then arms the watch with a timeout handler; sound
 * levels and recognition results move the last activity forward until it is disarmed. Forgetting
 * the session makes the configuration follow the settings again.
 */
#include "App/Session/Control/LiveSessionInactivityWatch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

class LiveSessionInactivityWatchTests : public AppSettingsFixture {
protected:
    // The minutes are set before the watch is built. The returned reference points into `watch`
    // and is valid only until the next call replaces it.
    LiveSessionInactivityWatch& make(std::int64_t minutes) {
        load();
        settings->audioInactivityAutoStopMinutes = minutes;
        watch = std::make_unique<LiveSessionInactivityWatch>(timers, clock, *settings);
        return *watch;
    }
    // Keeps the idle seconds and drops the handler's second argument.
    LiveAudioInactivityAutoStop::TimeoutHandler recordTimeouts() {
        return [this](double idle, double) { timeouts.push_back(idle); };
    }

    VirtualClock clock{1'000'000};
    ManualTimerService timers{clock};
    std::unique_ptr<LiveSessionInactivityWatch> watch;
    std::vector<double> timeouts;
};

TEST_F(LiveSessionInactivityWatchTests, TheSessionKeepsTheTimeoutItStartedWith) {
    auto& session = make(2);
    EXPECT_FALSE(session.sessionConfiguration().has_value());
    session.freezeForSession();
    // A change during the session waits for the next one.
    settings->audioInactivityAutoStopMinutes = 0;
    EXPECT_EQ(session.configuration().minutes, 2);
    const auto armed = session.arm(recordTimeouts());
    // The frozen 2 minutes give 120 seconds, although the setting already says 0.
    EXPECT_EQ(armed.timeoutSeconds, 120.0);
    EXPECT_TRUE(session.autoStop().hasTimer());
    timers.advance(120);
    EXPECT_EQ(timeouts, (std::vector<double>{120.0}));

    session.disarm();
    session.forgetSession();
    EXPECT_EQ(session.configuration().minutes, 0);
    // Zero minutes switches the automatic stop off: arming then returns no timeout and sets no
    // timer.
    EXPECT_EQ(session.arm(recordTimeouts()).timeoutSeconds, std::nullopt);
    EXPECT_FALSE(session.autoStop().hasTimer());
}

TEST_F(LiveSessionInactivityWatchTests, OnlySoundHeardWhileListeningPutsTheTimeoutBack) {
    auto& session = make(1);
    session.freezeForSession();
    session.arm(recordTimeouts());
    const auto armedAt = session.autoStop().lastActivityAt();
    timers.advance(30);
    // Too quiet, not a number, or heard while the session does not listen: the silence goes on.
    session.noteLevel(0.0099, true);
    session.noteLevel(std::numeric_limits<double>::quiet_NaN(), true);
    // NaN compares unequal even to itself, so an equality check could not show that the level was
    // stored.
    EXPECT_TRUE(std::isnan(session.level()));
    // The level is kept whatever the phase; only the watchdog ignores it.
    session.noteLevel(0.5, false);
    EXPECT_EQ(session.level(), 0.5);
    EXPECT_EQ(session.autoStop().lastActivityAt(), armedAt);
    // The threshold is inclusive: 0.01 counts as sound, while 0.0099 above did not.
    session.noteLevel(0.01, true);
    EXPECT_EQ(session.level(), 0.01);
    EXPECT_EQ(session.autoStop().lastActivityAt(), clock.wallNow());
    timers.advance(10);
    session.noteRecognition();
    EXPECT_EQ(session.autoStop().lastActivityAt(), clock.wallNow());
    // A disarmed watch takes no note of a result.
    session.disarm();
    timers.advance(10);
    session.noteRecognition();
    EXPECT_FALSE(session.autoStop().lastActivityAt().has_value());
    // The clock moves 30 + 10 + 10 = 50 seconds in all, which is less than the one-minute timeout.
    EXPECT_TRUE(timeouts.empty());
}

}  // namespace
}  // namespace lumenvale
