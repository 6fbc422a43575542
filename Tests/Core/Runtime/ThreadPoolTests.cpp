#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Core/Runtime/Executors/ThreadPool.hpp"

namespace lumenvale {
namespace {

using namespace std::chrono_literals;

// The pool's allocator-cache release, watched: the thread that did the work releases once it has waited a while,
// the thread that never worked does not, and work after the release earns exactly one more.
TEST(ThreadPoolTests, AThreadReleasesOnceAfterWorkWhenItHasWaitedAWhile) {
    std::atomic<int> releases{0};
    std::promise<std::thread::id> first;
    std::promise<void> second;
    ThreadPool pool(2, "test.idle", {.after = 20ms, .release = [&] {
                                         const int count = ++releases;
                                         if (count == 1) first.set_value(std::this_thread::get_id());
                                         if (count == 2) second.set_value();
                                     }});
    std::promise<std::thread::id> worked;
    pool.post([&] { worked.set_value(std::this_thread::get_id()); });
    auto released = first.get_future();
    ASSERT_EQ(released.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(released.get(), worked.get_future().get());
    EXPECT_EQ(releases.load(), 1);

    pool.post([] {});
    ASSERT_EQ(second.get_future().wait_for(30s), std::future_status::ready);
    pool.close();
    EXPECT_EQ(releases.load(), 2);
}

}  // namespace
}  // namespace lumenvale
