#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"

namespace lumenvale {
namespace {

// Real threads: the point is that work lands on the target executor, in order, and that cancel wins.
TEST(ThreadTimerServiceTests, PostsDueWorkOntoTheTargetExecutorInOrder) {
    SerialQueue target("test.timers");
    ThreadTimerService timers(target);
    std::vector<int> order;
    std::promise<void> done;
    bool onTarget = true;
    timers.after(0.03, [&] {
        order.push_back(2);
        onTarget = onTarget && target.isCurrent();
        done.set_value();
    });
    timers.after(0.01, [&] {
        order.push_back(1);
        onTarget = onTarget && target.isCurrent();
    });
    TimerHandle cancelled = timers.after(0.02, [&] { order.push_back(99); });
    cancelled.cancel();
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    target.sync([] {});
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(onTarget);
}

TEST(ThreadTimerServiceTests, RepeatingTimerKeepsFiringUntilCancelled) {
    SerialQueue target("test.repeat");
    ThreadTimerService timers(target);
    int count = 0;
    std::promise<void> third;
    TimerHandle tick;
    // The handle is stored on the target thread, where the work reads it.
    target.sync([&] {
        tick = timers.every(0.005, [&] {
            if (++count == 3) {
                tick.cancel();
                third.set_value();
            }
        });
    });
    ASSERT_EQ(third.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    target.sync([] {});
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace lumenvale
