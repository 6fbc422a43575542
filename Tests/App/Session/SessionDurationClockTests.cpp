/*
 * Checks the elapsed-time ticker on a virtual clock: whole seconds since the latest start are
 * reported, and stopping reports a closing zero.
 */
#include "App/Session/SessionDurationClock.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "Core/Runtime/ManualTimerService.hpp"
#include "Core/Runtime/VirtualClock.hpp"

namespace lumenvale {
namespace {

TEST(SessionDurationClockTests, TicksEverySecondAndReportsZeroOnceWhenStopped) {
    VirtualClock clock{1'000'000};
    ManualTimerService timers{clock};
    SessionDurationClock durationClock{timers, clock};
    std::vector<double> ticks;
    durationClock.start([&](double elapsed) { ticks.push_back(elapsed); });
    // 2.5 seconds hold two ticks, at 1 and 2; the remaining half second gives none.
    timers.advance(2.5);
    EXPECT_EQ(ticks, (std::vector<double>{1, 2}));

    // A restart replaces the timer: the count begins again.
    durationClock.start([&](double elapsed) { ticks.push_back(elapsed); });
    timers.advance(1);
    EXPECT_EQ(ticks.back(), 1);
    EXPECT_EQ(timers.pendingCount(), 1u);

    durationClock.stop();
    EXPECT_EQ(ticks.back(), 0);
    const auto count = ticks.size();
    // Stopping again while nothing runs must not report a second zero.
    durationClock.stop();
    timers.advance(5);
    EXPECT_EQ(ticks.size(), count);
    EXPECT_FALSE(durationClock.isRunning());
}

}  // namespace
}  // namespace lumenvale
