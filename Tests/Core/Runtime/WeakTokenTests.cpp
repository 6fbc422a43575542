/*
 * Checks how work bound to an owner behaves once that owner is going away. A WeakTokenOwner hands
 * out tokens; a token's lock keeps teardown waiting on another thread, and postIfAlive uses a
 * token to skip work whose owner is gone. The posted work holds raw pointers or references to the
 * owner, so only the token check keeps it from touching destroyed state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Runtime/Events/WeakToken.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {
namespace {

// What an owner looks like: state its callbacks use, and the token owner declared last.
struct Counter {
    std::vector<int> seen;
    // Members are destroyed in reverse order, so this one goes first and its destructor waits for
    // running work while seen still exists.
    WeakTokenOwner liveness;
};

TEST(WeakTokenTests, TokensReadAliveOnlyWhileTheirOwnerLives) {
    WeakToken token;
    EXPECT_FALSE(token.isAlive());
    EXPECT_FALSE(token.lock());
    {
        WeakTokenOwner owner;
        token = owner.token();
        const WeakToken copy = token;
        EXPECT_TRUE(copy.isAlive());
        EXPECT_TRUE(copy.lock());
    }
    EXPECT_FALSE(token.isAlive());
    EXPECT_FALSE(token.lock());

    WeakTokenOwner early;
    const WeakToken mine = early.token();
    early.invalidate();
    EXPECT_FALSE(mine.isAlive());
    // Invalidation is permanent for the owner: even a token taken afterwards is dead.
    EXPECT_FALSE(early.token().isAlive());
}

TEST(WeakTokenTests, PostIfAliveRunsForALiveOwnerAndDropsWorkForOneThatIsGone) {
    ManualExecutor main;
    auto counter = std::make_unique<Counter>();
    postIfAlive(main, counter->liveness.token(), [target = counter.get()] { target->seen.push_back(1); });
    EXPECT_TRUE(counter->seen.empty());  // nothing runs inside post
    main.runUntilIdle();
    EXPECT_EQ(counter->seen, (std::vector<int>{1}));

    bool ran = false;
    postIfAlive(main, counter->liveness.token(), [&ran, target = counter.get()] {
        ran = true;
        target->seen.push_back(2);
    });
    counter.reset();
    // The queued entry still runs and counts as one; only the work inside it is skipped.
    EXPECT_EQ(main.runUntilIdle(), 1u);
    EXPECT_FALSE(ran);
}

TEST(WeakTokenTests, TeardownOnAnotherThreadWaitsForWorkHoldingALock) {
    auto counter = std::make_unique<Counter>();
    const WeakToken token = counter->liveness.token();
    std::promise<void> entered;
    std::promise<void> finish;
    std::atomic<bool> workDone{false};
    // The raw pointer is copied before the thread starts, because the other thread changes counter
    // itself during teardown.
    std::thread worker([&, target = counter.get()] {
        const WeakToken::Lock lock = token.lock();
        EXPECT_TRUE(lock);
        entered.set_value();
        finish.get_future().wait();
        target->seen.push_back(1);  // the owner is still whole here
        workDone = true;
    });
    // The lock must be held before teardown begins, or the owner could be gone before the worker
    // asks for it.
    entered.get_future().wait();
    auto teardown = std::async(std::launch::async, [&] { counter.reset(); });
    EXPECT_EQ(teardown.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(token.isAlive());  // no new lock succeeds meanwhile
    // This has to come before teardown.get(), which would otherwise wait for a worker that is
    // itself still waiting.
    finish.set_value();
    teardown.get();
    worker.join();
    EXPECT_TRUE(workDone);
}

TEST(WeakTokenTests, WorkMayDestroyItsOwnOwnerWithoutWaitingForItself) {
    ManualExecutor main;
    std::optional<Counter> counter;
    counter.emplace();
    bool after = false;
    // The flag lives in the test's frame and not in the Counter, so it can still be written after
    // the work has destroyed its owner.
    postIfAlive(main, counter->liveness.token(), [&] {
        counter.reset();
        after = true;
    });
    main.runUntilIdle();
    EXPECT_TRUE(after);
    EXPECT_FALSE(counter.has_value());
}

}  // namespace
}  // namespace lumenvale
