/*
 * Reads the process counters of the running test program itself, so the expectations are bounds
 * rather than exact figures. A second thread stays alive while the thread list is taken, which
 * gives the list a known entry besides the caller's.
 */
#include "Platform/System/LinuxProcessStatistics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace lumenvale {
namespace {

TEST(LinuxProcessStatisticsTests, ReadsThisProcess) {
    auto& statistics = LinuxProcessStatistics::shared();
    const auto memory = statistics.memory();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->residentBytes, 0u);
    EXPECT_GT(memory->footprintBytes, 0u);
    EXPECT_GE(memory->virtualBytes, memory->residentBytes);

    // volatile keeps the compiler from dropping the loop, which burns CPU time for the check
    // below.
    volatile double sink = 0;
    for (int i = 0; i < 2'000'000; ++i) sink = sink + i * 0.5;
    EXPECT_GT(statistics.processCPUSeconds(), 0.0);

    std::atomic<bool> done = false;
    std::atomic<std::uint64_t> otherID = 0;
    std::thread other([&] {
        // Zero stands for "not published yet"; the main thread spins until this store.
        otherID = statistics.currentThreadID();
        while (!done) std::this_thread::yield();
    });
    while (otherID == 0) std::this_thread::yield();
    const auto threads = statistics.threads();
    done = true;
    // Joined before the assertions: a fatal one returns from the test, and destroying a joinable
    // thread ends the program.
    other.join();

    ASSERT_GE(threads.size(), 2u);
    EXPECT_TRUE(std::is_sorted(threads.begin(), threads.end(),
                               [](const auto& a, const auto& b) { return a.threadID < b.threadID; }));
    const auto find = [&threads](std::uint64_t id) {
        return std::find_if(threads.begin(), threads.end(), [id](const auto& t) { return t.threadID == id; });
    };
    const auto self = find(statistics.currentThreadID());
    ASSERT_NE(self, threads.end());
    EXPECT_EQ(self->runState, 1);  // reading its own stat, the thread runs
    EXPECT_NE(find(otherID), threads.end());

    EXPECT_GT(statistics.host().activeProcessorCount, 0);
}

}  // namespace
}  // namespace lumenvale
