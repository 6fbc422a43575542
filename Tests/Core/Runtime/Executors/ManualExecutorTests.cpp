/*
 * Exercises a queue whose posted work runs only when the owning thread asks for it with runOne or
 * runUntilIdle. Closures write into locals captured by reference, so a test can compare them
 * before and after a drain. Real time and a second thread come in only for the current-thread
 * check and for waitForWork.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Core/Runtime/Executors/ManualExecutor.hpp"

namespace lumenvale {
namespace {

TEST(ManualExecutorTests, RunsNothingUntilAskedThenIncludesWorkQueuedMeanwhile) {
    ManualExecutor executor;
    std::vector<int> order;
    // The inner post happens during the drain and lands behind the second task, which gives 1, 2,
    // 3 and a count of 3 although 2 were pending.
    executor.post([&] {
        order.push_back(1);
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
    EXPECT_EQ(token.use_count(), 1);
}

TEST(ManualExecutorTests, WaitForWorkWakesWhenAnotherThreadPostsAndOtherwiseReturnsAtTheDeadline) {
    ManualExecutor executor;
    const auto now = std::chrono::steady_clock::now;
    EXPECT_FALSE(executor.waitForWork(now() + std::chrono::milliseconds(20)));
    // Work already queued needs no wait at all, whatever the deadline.
    executor.post([] {});
    EXPECT_TRUE(executor.waitForWork(now() - std::chrono::seconds(1)));
    executor.runUntilIdle();
    bool ran = false;
    // The post may land before or during the wait; both must return true. The closure itself runs
    // later, on this thread.
    std::thread poster([&] { executor.post([&] { ran = true; }); });
    // A deadline far off: only the post can end the wait.
    EXPECT_TRUE(executor.waitForWork(now() + std::chrono::hours(1)));
    poster.join();
    EXPECT_EQ(executor.runUntilIdle(), 1u);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace lumenvale
