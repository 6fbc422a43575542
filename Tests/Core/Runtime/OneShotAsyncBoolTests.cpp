/*
 * Resumes a one-shot bool twice with different values, before or during a task's wait, and checks
 * that the task gets the first value in both orders.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/OneShotAsyncBool.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {
namespace {

TEST(OneShotAsyncBoolTests, TheFirstResumeWinsWhetherItComesBeforeOrAfterTheWait) {
    ManualExecutor executor;
    for (const bool resumeFirst : {true, false}) {
        SCOPED_TRACE(resumeFirst ? "resumed before the wait" : "resumed while waiting");
        OneShotAsyncBool once;
        if (resumeFirst) once.resume(false);
        const auto handle = spawn(executor, [&once]() -> Task<bool> { co_return co_await once.value(); });
        executor.runUntilIdle();
        EXPECT_EQ(handle.isDone(), resumeFirst);
        // A plain thread resumes it here; the join makes this false land before the true below.
        if (!resumeFirst) std::thread([&] { once.resume(false); }).join();
        once.resume(true);
        executor.runUntilIdle();
        EXPECT_FALSE(handle.result());
    }
}

}  // namespace
}  // namespace lumenvale
