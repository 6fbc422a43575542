/*
 * Checks that a SequenceChecker lets calls through on the executor or thread it is bound to and
 * ends the process elsewhere. Confined hands its executor to the checker and calls check() in
 * touch(). The passing calls need no assertion of their own, because a wrong verdict would abort
 * the test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"

namespace lumenvale {
namespace {

// An object that lives on one executor, the way the application's main-executor classes use the check.
class Confined {
public:
    explicit Confined(const Executor& executor) : sequence_(executor) {}
    // The death tests match the text Confined::touch, so renaming this class or method means
    // changing them too.
    void touch() { sequence_.check(); }

private:
    SequenceChecker sequence_;
};

TEST(SequenceCheckerTests, PassesOnTheBoundExecutorAndInWorkItRuns) {
    ManualExecutor main;
    Confined confined(main);
    confined.touch();
    main.post([&] { confined.touch(); });
    EXPECT_EQ(main.runUntilIdle(), 1u);

    SerialQueue queue("test.confined");
    Confined onQueue(queue);
    EXPECT_TRUE(queue.sync([&] { onQueue.touch(); }));
}

TEST(SequenceCheckerTests, AbortsWithTheCallersNameWhenCalledFromElsewhere) {
    if (!SequenceChecker::enabled) GTEST_SKIP() << "thread checks are off in this build";
    // This style runs the test binary afresh for the death test instead of continuing in a bare
    // fork, which matters where threads are used.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ManualExecutor main;
    Confined confined(main);
    EXPECT_DEATH(std::thread([&] { confined.touch(); }).join(), "Confined::touch.*called off the executor");

    SerialQueue queue("test.confined");
    Confined onQueue(queue);
    EXPECT_DEATH(onQueue.touch(), "Confined::touch");
}

TEST(SequenceCheckerTests, WithoutAnExecutorItBindsToTheConstructingThread) {
    const SequenceChecker sequence;
    sequence.check();
    if (!SequenceChecker::enabled) GTEST_SKIP() << "thread checks are off in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([&] { sequence.check(); }).join(), "called off the executor");
}

}  // namespace
}  // namespace lumenvale
