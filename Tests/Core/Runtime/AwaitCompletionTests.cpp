/*
 * Checks awaitCompletion, which lets a coroutine wait for an operation that answers through a
 * callback. The manual executor runs work only when told to, so each test can look at the task
 * before and after it resumes. The fixture keeps the callback and calls it later, from another
 * thread or after a cancel. The tests cover an answer, a cancel before and during the wait, and a
 * callback that is thrown away.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Core/Runtime/Tasks/AwaitCompletion.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {
namespace {

class AwaitCompletionTests : public ::testing::Test {
protected:
    // Starts a task that awaits one answer and keeps the function that gives it.
    TaskHandle<std::string> awaitAnswer(std::function<void()> onCancel = {}) {
        return spawn(executor, [this, onCancel = std::move(onCancel)]() -> Task<std::string> {
            auto begin = [this](std::function<void(std::string)> deliver) {
                ++begins;
                // Each start replaces the callback kept before, so a test can answer only the
                // operation that began last.
                answer = std::move(deliver);
            };
            co_return co_await awaitCompletion<std::string>(std::move(begin), onCancel);
        });
    }

    // Declared first and therefore destroyed last, so the executor still exists while a kept
    // callback is destroyed.
    ManualExecutor executor;
    std::function<void(std::string)> answer;
    int begins = 0;
};

TEST_F(AwaitCompletionTests, ResumesOnTheTasksExecutorWithAnAnswerFromAnyThread) {
    const auto handle = awaitAnswer();
    executor.runUntilIdle();
    ASSERT_EQ(begins, 1);
    // The join makes sure the answer has been given before the next check, so a task that is not
    // done is no matter of timing.
    std::thread([&] { answer("ready"); }).join();
    EXPECT_FALSE(handle.isDone());  // the answer only posts the resumption
    executor.runUntilIdle();
    EXPECT_EQ(handle.result(), "ready");

    // An answer given inside begin itself resumes the task just the same.
    const auto immediate = spawn(executor, []() -> Task<int> {
        auto begin = [](std::function<void(int)> deliver) { deliver(7); };
        co_return co_await awaitCompletion<int>(std::move(begin));
    });
    executor.runUntilIdle();
    EXPECT_EQ(immediate.result(), 7);
}

TEST_F(AwaitCompletionTests, CancellingEndsTheWaitAtOnceAndDropsALaterAnswer) {
    int cancels = 0;
    const auto handle = awaitAnswer([&] { ++cancels; });
    executor.runUntilIdle();
    handle.cancel();
    // Checked before the executor runs again: the cancel handler is called inside cancel itself.
    EXPECT_EQ(cancels, 1);
    executor.runUntilIdle();
    EXPECT_THROW(handle.result(), CancellationError);
    answer("late");
    // Zero means that the late answer did not even post a resumption for the finished task.
    EXPECT_EQ(executor.runUntilIdle(), 0u);

    // A task cancelled before it awaits never starts the operation.
    const auto early = awaitAnswer([&] { ++cancels; });
    early.cancel();
    executor.runUntilIdle();
    EXPECT_THROW(early.result(), CancellationError);
    EXPECT_EQ(begins, 1);
    // The handler runs for the early cancel too, although its operation never began.
    EXPECT_EQ(cancels, 2);
}

TEST_F(AwaitCompletionTests, AnOperationThatDropsItsCallbackLetsTheTaskBeFreed) {
    auto resource = std::make_shared<int>(0);
    // The pointer is moved into the task below, so this weak one expires only when the task's
    // function has been freed.
    const std::weak_ptr<int> watch = resource;
    {
        const auto handle = spawn(executor, [resource = std::move(resource)]() -> Task<int> {
            // The callback is destroyed unused, so no answer can ever come and the task stays
            // suspended until its handle goes away.
            auto begin = [](std::function<void(int)>) {};
            co_return co_await awaitCompletion<int>(std::move(begin));
        });
        executor.runUntilIdle();
        EXPECT_FALSE(handle.isDone());
    }
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace lumenvale
