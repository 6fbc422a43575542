/*
 * Checks that work handed to the shared executor runs later, on the GUI thread and in posting
 * order. Posting just queues the work, so the tests pump the event loop through processEventsUntil
 * before they look for its effects.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "App/Desktop/QtMainExecutor.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

TEST(QtMainExecutorTests, WorkPostedFromAnotherThreadRunsOnTheGuiThreadInOrder) {
    auto& application = testing::qtTestApplication();
    auto& executor = QtMainExecutor::shared();
    EXPECT_TRUE(executor.isCurrent());
    std::vector<int> order;
    std::atomic<bool> allOnGuiThread = true;
    std::atomic<bool> otherThreadIsCurrent = true;
    std::thread poster([&] {
        otherThreadIsCurrent = executor.isCurrent();
        for (int i = 0; i < 3; ++i) {
            executor.post([&, i] {
                if (QThread::currentThread() != application.thread()) allOnGuiThread = false;
                order.push_back(i);
            });
        }
    });
    // Joining before any events are pumped means all three posts are queued by the time the GUI
    // thread gets to run one, so the poster cannot still be adding work while `order` is read.
    poster.join();
    EXPECT_FALSE(otherThreadIsCurrent);
    EXPECT_TRUE(testing::processEventsUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(allOnGuiThread);
}

TEST(QtMainExecutorTests, WorkNeverRunsInsidePost) {
    testing::qtTestApplication();
    bool ran = false;
    QtMainExecutor::shared().post([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(testing::processEventsUntil([&] { return ran; }));
}

}  // namespace
}  // namespace lumenvale
