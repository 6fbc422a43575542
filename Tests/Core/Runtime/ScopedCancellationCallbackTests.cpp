/*
 * Checks when a cancellation callback fires for a task that is suspended, for one already
 * cancelled, and outside a task. The callback finds its task without being given it, and leaving
 * its scope withdraws it. A sleep on a manual timer keeps the first task suspended with its
 * callback in scope until the test cancels it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Tasks/ScopedCancellationCallback.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

TEST(ScopedCancellationCallbackTests, RunsOnCancellationOnlyWhileInScope) {
    ManualExecutor executor;
    VirtualClock clock{0.0, 0.0};
    ManualTimerService timers{clock};
    std::vector<const char*> log;
    const auto handle = spawn(executor, [&]() -> Task<> {
        {
            // Destroyed at the end of this block, before the cancel, so it must log nothing.
            const ScopedCancellationCallback scoped([&] { log.push_back("left scope"); });
        }
        const ScopedCancellationCallback active([&] { log.push_back("cancelled"); });
        co_await sleepFor(timers, 10.0);
    });
    executor.runUntilIdle();
    EXPECT_TRUE(log.empty());
    handle.cancel();
    EXPECT_EQ(log, (std::vector<const char*>{"cancelled"}));  // at once, on the cancelling thread
    executor.runUntilIdle();
    EXPECT_TRUE(handle.isDone());

    // Already cancelled: at once. Outside a task: never.
    const auto late = spawn(executor, [&]() -> Task<> {
        const ScopedCancellationCallback scoped([&] { log.push_back("already"); });
        co_return;
    });
    // The task is cancelled before its body has started. The body still runs, which is what lets
    // the callback log.
    late.cancel();
    executor.runUntilIdle();
    {
        const ScopedCancellationCallback outside([&] { log.push_back("outside"); });
    }
    EXPECT_EQ(log, (std::vector<const char*>{"cancelled", "already"}));
}

}  // namespace
}  // namespace lumenvale
