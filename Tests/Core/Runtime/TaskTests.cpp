/*
 * Drives coroutine tasks through spawn() and the handle it returns: start, result, cancellation
 * and freeing. With the manual executor and virtual clock, advancing the timers only posts a
 * resumption, and the task moves on when the executor is next run, so tests alternate the two.
 * Cancelling a waiting task also resumes it through its executor, with a CancellationError from
 * the interrupted await. Tests with real worker threads poll isDone() up to a deadline. Many task
 * lambdas capture locals by reference, so those locals must outlive the task.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Runtime/Tasks/StoppableOffload.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

class TaskTests : public ::testing::Test {
protected:
    // Runs the executor until the task is done, for tests whose work also happens on other threads.
    template <class T>
    void runUntilDone(const TaskHandle<T>& handle) {
        // Ten seconds bound the wait, so a lost resumption fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!handle.isDone() && std::chrono::steady_clock::now() < deadline) {
            // runUntilIdle returns how many items it ran; with 0 there is nothing to do until
            // another thread posts, so it sleeps briefly instead of spinning.
            if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A fatal assertion leaves only this helper. After a timeout the caller goes on, and
        // result() then throws because the task isn't done.
        ASSERT_TRUE(handle.isDone());
    }

    ManualExecutor executor;
    // The timer service is built on clock, so clock has to be declared first.
    VirtualClock clock{0.0, 0.0};
    ManualTimerService timers{clock};
};

Task<int> twice(int value) { co_return value * 2; }

// The co_return is never reached but makes this a coroutine; without it the exception would leave
// the call itself instead of being kept in the task and rethrown at co_await or result().
Task<int> failing() {
    throw std::runtime_error("model missing");
    co_return 0;
}

// Only a reference to log goes into the coroutine, so the caller's vector must live until the task
// ends.
Task<std::string> parent(std::vector<std::string>& log) {
    log.push_back("parent");
    const int doubled = co_await twice(21);
    log.push_back("child gave " + std::to_string(doubled));
    try {
        co_await failing();
    } catch (const std::runtime_error& error) {
        log.push_back(error.what());
    }
    co_return "done";
}

TEST_F(TaskTests, RunsOnlyOnTheExecutorAndAwaitsChildrenWithTheirValuesAndErrors) {
    std::vector<std::string> log;
    const TaskHandle<std::string> handle = spawn(executor, parent(log));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(handle.isDone());
    EXPECT_THROW(handle.result(), std::logic_error);

    executor.runUntilIdle();
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(handle.result(), "done");
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child gave 42", "model missing"}));

    const TaskHandle<int> failed = spawn(executor, failing());
    executor.runUntilIdle();
    EXPECT_THROW(failed.result(), std::runtime_error);
}

TEST_F(TaskTests, SleepEndsWhenTheTimerFires) {
    bool woke = false;
    const auto handle = spawn(executor, [&]() -> Task<> {
        co_await sleepFor(timers, 4.0);
        woke = true;
    });
    executor.runUntilIdle();
    timers.advance(3.9);
    executor.runUntilIdle();
    EXPECT_FALSE(woke);
    // 3.9 and then 0.1 add up to the 4.0 asked for, so the timer is due at the very end of this
    // step.
    timers.advance(0.1);
    EXPECT_FALSE(woke);  // the timer only posts; the task resumes on its executor
    executor.runUntilIdle();
    EXPECT_TRUE(woke);
    EXPECT_NO_THROW(handle.result());
}

TEST_F(TaskTests, CancellingASleepingTaskEndsItAtOnceWithCancellationError) {
    bool cancelledAfterwards = false;
    const auto handle = spawn(executor, [&]() -> Task<> {
        try {
            co_await sleepFor(timers, 60.0);
        } catch (const CancellationError&) {
            // The flag is still set while the error is handled, and rethrowing makes the task end
            // as cancelled rather than normally.
            cancelledAfterwards = isCancelled();
            throw;
        }
    });
    executor.runUntilIdle();
    ASSERT_EQ(timers.pendingCount(), 1u);

    handle.cancel();
    EXPECT_TRUE(handle.isCancelled());
    EXPECT_EQ(timers.pendingCount(), 0u);  // the timer went with the sleep
    executor.runUntilIdle();
    EXPECT_TRUE(handle.isDone());
    EXPECT_THROW(handle.result(), CancellationError);
    EXPECT_TRUE(cancelledAfterwards);
    EXPECT_DOUBLE_EQ(clock.monotonicNow(), 0.0);
}

TEST_F(TaskTests, ACancelledTaskDoesNotStartSleepingAndCanCheckItsFlag) {
    std::vector<std::string> log;
    const auto handle = spawn(executor, [&]() -> Task<> {
        log.push_back(isCancelled() ? "cancelled" : "running");
        try {
            co_await sleepFor(timers, 1.0);
        } catch (const CancellationError&) {
            log.push_back("sleep refused");
        }
        // The catch above swallowed the refusal, so the task would go on as normal; this throws
        // again because the flag stays set.
        checkCancellation();
        log.push_back("unreachable");
    });
    // The cancel comes before the executor has run the task, so the body starts with the flag
    // already set.
    handle.cancel();
    executor.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled", "sleep refused"}));
    EXPECT_THROW(handle.result(), CancellationError);
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(TaskTests, OffloadRunsOnAWorkerAndResumesOnTheCallersExecutor) {
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    bool workerWasExecutor = true;
    std::thread::id resumedOn;
    bool resumedOnExecutor = false;
    const auto handle = spawn(executor, [&]() -> Task<int> {
        const int value = co_await offload([&] {
            worker = std::this_thread::get_id();
            workerWasExecutor = executor.isCurrent();
            return 7;
        });
        resumedOn = std::this_thread::get_id();
        resumedOnExecutor = executor.isCurrent();
        co_return value;
    });
    runUntilDone(handle);
    EXPECT_EQ(handle.result(), 7);
    EXPECT_NE(worker, caller);
    EXPECT_FALSE(workerWasExecutor);
    EXPECT_EQ(resumedOn, caller);
    EXPECT_TRUE(resumedOnExecutor);
}

TEST_F(TaskTests, OffloadRethrowsAndKeepsOrderOnASerialQueue) {
    SerialQueue writer("test.offload");
    std::vector<int> order;
    const auto handle = spawn(executor, [&]() -> Task<> {
        co_await offload(writer, [&] { order.push_back(1); });
        co_await offload(writer, [&] { order.push_back(2); });
        co_await offload(writer, [] { throw std::runtime_error("disk full"); });
    });
    runUntilDone(handle);
    EXPECT_THROW(handle.result(), std::runtime_error);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(TaskTests, OffloadStoppableRequestsAStopOnCancellationAndStillWaitsForTheCall) {
    ThreadPool worker(1, "test.stoppable");
    const auto handle = spawn(executor, [&]() -> Task<int> {
        // Blocks its worker until a stop is requested, so the task can finish only if cancel()
        // reaches this token.
        auto blocking = [](std::stop_token stop) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 5;
        };
        const int value = co_await offloadStoppable(worker, std::move(blocking));
        // The sign carries the flag out: 5 with the flag set comes back as -5.
        co_return isCancelled() ? -value : value;
    });
    // Runs the task up to its await, so that the cancel finds the call handed over; early below is
    // cancelled before this point instead.
    executor.runUntilIdle();
    handle.cancel();
    runUntilDone(handle);
    EXPECT_EQ(handle.result(), -5);  // the call returned its value; the task saw it was cancelled

    const auto untouched = spawn(executor, [&]() -> Task<bool> {
        auto blocking = [](std::stop_token stop) { return stop.stop_requested(); };
        co_return co_await offloadStoppable(worker, std::move(blocking));
    });
    runUntilDone(untouched);
    EXPECT_FALSE(untouched.result());

    const auto early = spawn(executor, [&]() -> Task<bool> {
        auto blocking = [](std::stop_token stop) { return stop.stop_requested(); };
        co_return co_await offloadStoppable(worker, std::move(blocking));
    });
    early.cancel();
    runUntilDone(early);
    EXPECT_TRUE(early.result());  // cancelled before the call: it starts with the stop already requested
}

TEST_F(TaskTests, AnotherTaskAwaitsTheValueAndItsOwnCancellationEndsTheWaitOnly) {
    const auto producer = spawn(executor, [&]() -> Task<int> {
        co_await sleepFor(timers, 2.0);
        co_return 5;
    });
    const auto consumer = spawn(executor, [&]() -> Task<int> { co_return co_await producer.value() + 1; });
    const auto impatient = spawn(executor, [&]() -> Task<int> { co_return co_await producer.value(); });
    executor.runUntilIdle();

    // Only this waiter ends; the producer it awaited and the other waiter go on until the timer
    // fires.
    impatient.cancel();
    executor.runUntilIdle();
    EXPECT_THROW(impatient.result(), CancellationError);
    EXPECT_FALSE(producer.isDone());
    EXPECT_FALSE(consumer.isDone());

    timers.advance(2.0);
    executor.runUntilIdle();
    EXPECT_EQ(producer.result(), 5);
    EXPECT_EQ(consumer.result(), 6);

    // Awaiting a finished task gives its value without suspending.
    const auto late = spawn(executor, [&]() -> Task<int> { co_return co_await producer.value(); });
    executor.runUntilIdle();
    EXPECT_EQ(late.result(), 5);
}

TEST_F(TaskTests, ACancelledWaitEndsWithCancellationEvenWhenTheValueArrivedFirst) {
    // The producer runs elsewhere and finishes before the waiter's resumption runs; the waiter is cancelled
    // in between, as happens when work on another thread completes during a cancel.
    ManualExecutor elsewhere;
    const auto producer = spawn(elsewhere, []() -> Task<int> { co_return 5; });
    const auto waiter = spawn(executor, [&]() -> Task<int> { co_return co_await producer.value(); });
    // The waiter has to suspend first: run the other way round, the value would be there at once
    // and no resumption would be pending.
    executor.runUntilIdle();
    elsewhere.runUntilIdle();
    ASSERT_TRUE(producer.isDone());
    // The waiter's resumption is already due with the value 5 ready, yet the cancel still decides
    // the outcome.
    waiter.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(waiter.isDone());
    EXPECT_THROW(waiter.result(), CancellationError);
}

TEST_F(TaskTests, CancellationReachesAwaitedChildren) {
    // The sleep is one task deeper than the handle, so the cancel must pass from the outer task to
    // the one it awaits.
    const auto handle = spawn(
        executor, [&]() -> Task<> { co_await [](TimerService& t) -> Task<> { co_await sleepFor(t, 10.0); }(timers); });
    executor.runUntilIdle();
    handle.cancel();
    executor.runUntilIdle();
    EXPECT_THROW(handle.result(), CancellationError);
}

// Lifetimes: run under AddressSanitizer, these fail on a leak or on a use after free.
TEST_F(TaskTests, ADroppedHandleLetsTheTaskFinishAndFreesIt) {
    auto token = std::make_shared<int>(0);
    bool finished = false;
    // The returned handle is dropped at once. The token sits in the lambda's closure, not in the
    // coroutine frame, so its count shows how long spawn keeps the closure, which the body needs
    // until it ends.
    spawn(executor, [&, token]() -> Task<> {
        co_await sleepFor(timers, 1.0);
        finished = true;
    });
    executor.runUntilIdle();
    EXPECT_GT(token.use_count(), 1);
    timers.advance(1.0);
    executor.runUntilIdle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(TaskTests, ATaskNothingCanResumeIsFreed) {
    auto token = std::make_shared<int>(0);
    {
        VirtualClock otherClock;
        ManualTimerService doomed(otherClock);
        // Destroying doomed takes away the only thing that would wake this task, so the task and
        // its token must go too.
        spawn(executor, [token, &doomed]() -> Task<> { co_await sleepFor(doomed, 1.0); });
        executor.runUntilIdle();
        EXPECT_GT(token.use_count(), 1);
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(TaskTests, ACancelledTaskWhoseExecutorIsDestroyedIsFreedWithoutRunning) {
    auto token = std::make_shared<int>(0);
    bool resumed = false;
    TaskHandle<> handle;
    {
        ManualExecutor shortLived;
        handle = spawn(shortLived, [token, &resumed, this]() -> Task<> {
            try {
                co_await sleepFor(timers, 5.0);
            } catch (const CancellationError&) {
                resumed = true;
            }
        });
        shortLived.runUntilIdle();
        handle.cancel();  // the owner cancels first, while the executor is alive
    }
    // The resumption caused by the cancel was never run by shortLived, so the catch isn't reached
    // and the task stays unfinished.
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(handle.isDone());
    // The handle may still hold the task, so it is emptied before the count is checked.
    handle = {};
    EXPECT_EQ(token.use_count(), 1);
    // Goes past the 5.0 deadline to show that no timer is left to touch the freed task.
    timers.advance(10.0);
}

// Real threads: a timer firing on one thread races a cancel from another; each task must resume exactly once.
TEST(TaskThreadTests, TimerAndCancelRacingResumeEachTaskExactlyOnce) {
    SerialQueue queue("test.race");
    ThreadTimerService timers(queue);
    std::vector<TaskHandle<int>> handles;
    for (int i = 0; i < 200; ++i) {
        handles.push_back(spawn(queue, [&timers, i]() -> Task<int> {
            // Sleeps run from 0.0005 to 0.0025, so timers can fire while the loop below cancels.
            // For i = 7, 7 % 5 + 1 is 3 and the sleep is 0.0015.
            co_await sleepFor(timers, 0.0005 * (i % 5 + 1));
            co_return i;
        }));
    }
    // Cancels the even tasks only; a short pause before every tenth cancel (i = 0, 20, 40 and so
    // on) spreads them over the time the timers fire.
    for (std::size_t i = 0; i < handles.size(); i += 2) {
        if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        handles[i].cancel();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (const auto& handle : handles) {
        while (!handle.isDone() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
        ASSERT_TRUE(handles[i].isDone()) << i;
        if (i % 2 == 1) {
            EXPECT_EQ(handles[i].result(), static_cast<int>(i));
        } else {
            // For an even task both outcomes are right: its index, or the CancellationError caught
            // below. Another exception would fail the test.
            try {
                EXPECT_EQ(handles[i].result(), static_cast<int>(i));  // finished before the cancel came
            } catch (const CancellationError&) {
            }
        }
    }
}

}  // namespace
}  // namespace lumenvale
