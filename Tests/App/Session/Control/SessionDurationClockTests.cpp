#include "App/Session/Control/SessionDurationClock.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

TEST(SessionDurationClockTests, TicksOnlyWhileWatchedOnTheSessionsWholeSecondsAndReportsZeroOnceWhenStopped) {
    VirtualClock clock{1'000'000};
    ManualTimerService timers{clock};
    SessionDurationClock durationClock{timers, clock};
    std::vector<double> ticks;
    durationClock.start([&](double elapsed) { ticks.push_back(elapsed); });
    // Nobody shows it: it runs without a timer.
    timers.advance(2.5);
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(timers.pendingCount(), 0u);
    EXPECT_TRUE(durationClock.isRunning());
    EXPECT_DOUBLE_EQ(durationClock.elapsed(), 2.5);

    // Shown: brought up to date at once, then on each whole second of the session.
    durationClock.setWatched(true);
    timers.advance(2);
    EXPECT_EQ(ticks, (std::vector<double>{2.5, 3, 4}));

    // Hidden again: nothing pending.
    durationClock.setWatched(false);
    timers.advance(3);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_EQ(timers.pendingCount(), 0u);

    // A restart while watched begins the count again.
    durationClock.setWatched(true);
    durationClock.start([&](double elapsed) { ticks.push_back(elapsed); });
    timers.advance(1);
    EXPECT_EQ(ticks.back(), 1);
    EXPECT_EQ(timers.pendingCount(), 1u);

    durationClock.stop();
    EXPECT_EQ(ticks.back(), 0);
    const auto count = ticks.size();
    durationClock.stop();
    timers.advance(5);
    EXPECT_EQ(ticks.size(), count);
    EXPECT_FALSE(durationClock.isRunning());
    EXPECT_EQ(timers.pendingCount(), 0u);
    // Watching a stopped clock starts nothing.
    durationClock.setWatched(false);
    durationClock.setWatched(true);
    EXPECT_EQ(ticks.size(), count);
    EXPECT_EQ(timers.pendingCount(), 0u);
}

}  // namespace
}  // namespace lumenvale
