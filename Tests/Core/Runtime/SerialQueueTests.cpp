/*
 * Checks a queue that runs its work in order on a thread of its own. async() queues work, sync()
 * waits for its work and returns true if it ran, and close() finishes what was queued and drops
 * what comes later. The tests count or record what ran to show which side of the close each item
 * fell on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Core/Runtime/Executors/SerialQueue.hpp"

namespace lumenvale {
namespace {

TEST(SerialQueueTests, SyncSeesEveryEarlierAsyncInOrder) {
    SerialQueue queue("test.append");
    std::vector<int> values;
    for (int i = 0; i < 10'000; ++i) queue.async([&values, i] { values.push_back(i); });
    std::vector<int> seen;
    // Queued work alone touches values; the copy is made there too, so the test thread needs no
    // lock.
    EXPECT_TRUE(queue.sync([&] { seen = values; }));
    ASSERT_EQ(seen.size(), 10'000u);
    for (int i = 0; i < 10'000; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(SerialQueueTests, CloseDrainsWhatWasQueuedAndDropsLaterWork) {
    std::atomic<int> ran{0};
    SerialQueue queue("test.close");
    // Keeps the queue busy so that increments are likely still waiting when close() is called.
    queue.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    for (int i = 0; i < 100; ++i) queue.async([&] { ++ran; });
    queue.close();
    EXPECT_EQ(ran.load(), 100);
    queue.async([&] { ++ran; });
    EXPECT_FALSE(queue.sync([&] { ++ran; }));
    EXPECT_EQ(ran.load(), 100);
}

TEST(SerialQueueTests, RunsOnItsOwnThreadAndSyncRethrows) {
    SerialQueue queue("test.thread");
    EXPECT_FALSE(queue.isCurrent());
    bool current = false;
    std::thread::id worker;
    queue.sync([&] {
        current = queue.isCurrent();
        worker = std::this_thread::get_id();
    });
    EXPECT_TRUE(current);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("disk full"); }), std::runtime_error);
    EXPECT_TRUE(queue.sync([] {}));  // still serving after a failed item
}

TEST(SerialQueueTests, CloseFromTheQueueRunsEarlierWorkAndDropsLaterWork) {
    std::atomic<int> ran{0};
    std::promise<void> gate;
    {
        SerialQueue queue("test.selfclose");
        queue.async([&] {
            // Holds the queue until the increment below has been queued. close() then counts it as
            // earlier work, while the += 100 comes later and is dropped, leaving 1.
            gate.get_future().wait();
            queue.close();
            queue.async([&] { ran += 100; });
        });
        queue.async([&] { ++ran; });
        gate.set_value();
    }
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace lumenvale
