/*
 * Checks that posted closures wait in order until the owning thread drains them, and that
 * destroying the executor discards the rest.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "Core/Runtime/Executors/ManualExecutor.hpp"

namespace lumenvale {
namespace {

TEST(ManualExecutorTests, RunsNothingUntilAskedThenIncludesWorkQueuedMeanwhile) {
    ManualExecutor executor;
    std::vector<int> order;
    executor.post([&] {
        order.push_back(1);
        // Queued while the drain is running, so it goes behind the second task and still counts
        // towards the 3 that runUntilIdle returns.
        executor.post([&] { order.push_back(3); });
    });
    executor.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(executor.pendingCount(), 2u);
    EXPECT_EQ(executor.runUntilIdle(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(executor.runOne());
}

TEST(ManualExecutorTests, IsCurrentOnlyOnItsOwnThread) {
    ManualExecutor executor;
    EXPECT_TRUE(executor.isCurrent());
    bool elsewhere = true;
    std::thread([&] { elsewhere = executor.isCurrent(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(ManualExecutorTests, DestroyingDropsQueuedWorkWithoutRunningIt) {
    auto token = std::make_shared<int>(0);
    bool ran = false;
    {
        ManualExecutor executor;
        executor.post([token, &ran] { ran = true; });
    }
    EXPECT_FALSE(ran);
    // A count of 1 shows that the closure's copy of the token was destroyed with the queue.
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace lumenvale
