#include "App/Session/Control/LiveAudioInactivityAutoStop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

class LiveAudioInactivityAutoStopTests : public ::testing::Test {
protected:
    void arm(std::optional<double> timeout) {
        watchdog.start(timeout, [this](double idle, double timeout) { fired.push_back({idle, timeout}); });
    }

    VirtualClock clock{1'000'000};
    ManualTimerService timers{clock};
    LiveAudioInactivityAutoStop watchdog{timers, clock};
    std::vector<std::pair<double, double>> fired;
};

TEST_F(LiveAudioInactivityAutoStopTests, FiresOnceAtTheFirstCheckPastTheTimeout) {
    arm(60);
    EXPECT_TRUE(watchdog.hasTimer());
    // Silence wakes it once, at the time-out.
    EXPECT_EQ(timers.nextDeadline(), clock.monotonicNow() + 60);
    timers.advance(55);
    EXPECT_TRUE(fired.empty());
    timers.advance(5);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_GE(fired[0].first, 60);
    EXPECT_EQ(fired[0].second, 60);
    // Silence goes on: the handler is not called again, and nothing wakes for it.
    timers.advance(120);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_TRUE(watchdog.didFire());
    EXPECT_TRUE(watchdog.hasTimer());
    EXPECT_EQ(timers.pendingCount(), 0u);
    // A new start re-arms with a fresh last activity.
    arm(60);
    EXPECT_FALSE(watchdog.didFire());
    timers.advance(60);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(LiveAudioInactivityAutoStopTests, ActivityRestartsTheSilenceOnlyWhileArmed) {
    watchdog.noteActivity();
    EXPECT_FALSE(watchdog.lastActivityAt().has_value());
    arm(60);
    timers.advance(30);
    watchdog.noteActivity();
    timers.advance(55);  // 85 s after arming, 55 s of silence
    EXPECT_TRUE(fired.empty());
    timers.advance(5);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 60);

    // Sound off the grid: the stop comes at the first check of the grid past its time-out, 5 s steps from arming.
    arm(60);
    fired.clear();
    timers.advance(12);
    watchdog.noteActivity();  // silent until 72 s: the check at 75 s stops
    timers.advance(62);
    EXPECT_TRUE(fired.empty());
    timers.advance(1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 63);
}

TEST_F(LiveAudioInactivityAutoStopTests, AnUnusableTimeoutLeavesItDisarmed) {
    for (const auto timeout : {std::optional<double>(), std::optional<double>(0), std::optional<double>(-5),
                               std::optional<double>(std::nan(""))}) {
        arm(timeout);
        EXPECT_FALSE(watchdog.hasTimer());
    }
    timers.advance(600);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(LiveAudioInactivityAutoStopTests, StopDisarmsAndForgetsEverything) {
    arm(60);
    timers.advance(60);
    watchdog.stop();
    EXPECT_FALSE(watchdog.hasTimer());
    EXPECT_FALSE(watchdog.didFire());
    EXPECT_FALSE(watchdog.timeoutSeconds().has_value());
    EXPECT_EQ(timers.pendingCount(), 0u);
}

}  // namespace
}  // namespace lumenvale
