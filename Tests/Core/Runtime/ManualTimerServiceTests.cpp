/*
 * Drives timers from a virtual clock, so no test really waits. Scheduling only queues work;
 * advance or advanceTo then moves the clock from deadline to deadline and runs what is due on the
 * way. Callbacks log a name and the clock's reading, which shows both the order and the instant of
 * firing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

struct Fired {
    std::string name;
    double at;
    bool operator==(const Fired&) const = default;
};

class ManualTimerServiceTests : public ::testing::Test {
protected:
    VirtualClock clock{0.0, 0.0};
    // Built from the clock, so it must be declared after it; members are destroyed in reverse
    // order, and the timers go first.
    ManualTimerService timers{clock};
    std::vector<Fired> fired;

    std::function<void()> record(std::string name) {
        // Reads the clock when the timer fires, not when it is scheduled. The closure keeps a
        // pointer to the fixture.
        return [this, name] { fired.push_back({name, clock.monotonicNow()}); };
    }
};

TEST_F(ManualTimerServiceTests, FiresInDeadlineOrderFirstScheduledFirstOnTies) {
    timers.after(3.0, record("c"));
    timers.after(1.0, record("a1"));
    timers.after(1.0, record("a2"));
    timers.after(2.0, record("b"));
    timers.after(5.0, record("late"));

    EXPECT_EQ(timers.advance(4.0), 4u);
    EXPECT_EQ(fired, (std::vector<Fired>{{"a1", 1.0}, {"a2", 1.0}, {"b", 2.0}, {"c", 3.0}}));
    EXPECT_DOUBLE_EQ(clock.monotonicNow(), 4.0);
    EXPECT_EQ(timers.pendingCount(), 1u);
    EXPECT_EQ(timers.nextDeadline(), 5.0);
}

TEST_F(ManualTimerServiceTests, TimersScheduledByFiredWorkFireWithinTheWindow) {
    // "now" is due at 1.0 like "tie" but was scheduled later, so it fires after it. "inner" falls
    // at 1.5, and "beyond" at 6.0 is outside the window.
    timers.after(1.0, [this] {
        fired.push_back({"outer", clock.monotonicNow()});
        timers.after(0.5, record("inner"));
        timers.after(0.0, record("now"));
        timers.after(5.0, record("beyond"));
    });
    timers.after(1.0, record("tie"));
    timers.advance(2.0);
    EXPECT_EQ(fired, (std::vector<Fired>{{"outer", 1.0}, {"tie", 1.0}, {"now", 1.0}, {"inner", 1.5}}));
}

TEST_F(ManualTimerServiceTests, RepeatingTimersInterleaveAndStopWhenCancelled) {
    TimerHandle tick = timers.every(1.0, record("tick"));
    timers.after(2.5, record("once"));
    timers.advance(3.0);
    EXPECT_EQ(fired, (std::vector<Fired>{{"tick", 1.0}, {"tick", 2.0}, {"once", 2.5}, {"tick", 3.0}}));
    EXPECT_TRUE(tick.isActive());

    tick.cancel();
    EXPECT_FALSE(tick.isActive());
    fired.clear();
    timers.advance(10.0);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(ManualTimerServiceTests, RepeatingTimerCanCancelItselfWhileFiring) {
    TimerHandle tick;
    int count = 0;
    // Captures the handle by reference because it is assigned only after every returns; a copy
    // taken here would still be empty.
    tick = timers.every(1.0, [&] {
        if (++count == 2) tick.cancel();
    });
    timers.advance(10.0);
    EXPECT_EQ(count, 2);
}

TEST_F(ManualTimerServiceTests, CancelIsHarmlessAfterFiringOrAfterTheServiceIsGone) {
    TimerHandle once = timers.after(1.0, record("once"));
    timers.advance(1.0);
    EXPECT_FALSE(once.isActive());
    once.cancel();

    TimerHandle orphan;
    {
        VirtualClock otherClock;
        ManualTimerService other(otherClock);
        orphan = other.after(1.0, record("never"));
    }
    EXPECT_FALSE(orphan.isActive());
    orphan.cancel();
    EXPECT_EQ(fired, (std::vector<Fired>{{"once", 1.0}}));
}

}  // namespace
}  // namespace lumenvale

namespace lumenvale {
namespace {

TEST(ManualTimerServiceAdvanceToTests, FiresExactlyUpToAnInstantAndNeverMovesBack) {
    VirtualClock clock{0.0, 1'700'000'000.1};
    ManualTimerService timers{clock};
    std::vector<double> fired;
    // Computed with the same addition as the timer's delay, so the instants can be compared
    // exactly, with no tolerance.
    const double due = clock.monotonicNow() + 0.06;
    timers.after(0.06, [&] { fired.push_back(clock.monotonicNow()); });
    timers.after(0.07, [&] { fired.push_back(clock.monotonicNow()); });

    EXPECT_EQ(timers.advanceTo(due), 1u);
    EXPECT_EQ(fired, std::vector<double>{due});
    EXPECT_EQ(clock.monotonicNow(), due);

    // An earlier target fires nothing and leaves the clock where it was, and the 0.07 timer stays
    // pending.
    EXPECT_EQ(timers.advanceTo(due - 5), 0u);
    EXPECT_EQ(clock.monotonicNow(), due);
    EXPECT_EQ(timers.pendingCount(), 1u);
}

}  // namespace
}  // namespace lumenvale
