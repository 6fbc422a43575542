#include "Core/Runtime/Executors/BackgroundPriority.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace lumenvale {
namespace {

int threadNice() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// In a child of its own (a nice cannot be lowered back without privilege): the program runs at `programNice`, a
// background thread lowers itself after starting at `startNice`, and the child exits with the thread's nice, or 100
// when the program's own thread moved.
int backgroundNiceInChild(int programNice, int startNice) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpriority(PRIO_PROCESS, 0, programNice);
        int result = -1;
        std::thread thread([&] {
            ::setpriority(PRIO_PROCESS, 0, startNice);
            result = lowerCurrentThreadToBackground();
        });
        thread.join();
        _exit(threadNice() == programNice ? result : 100);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
}

TEST(BackgroundPriorityTests, TheProgramsNicePlusTenAtMostNineteenNeverRaised) {
    struct Case {
        int program;
        int thread;
        int expected;
    };
    for (const Case c : {Case{0, 0, 10}, Case{5, 5, 15}, Case{9, 9, 19}, Case{15, 15, 19}, Case{19, 19, 19},
                         Case{0, 17, 17}, Case{-5, -5, 5}, Case{-20, -20, -10}}) {
        EXPECT_EQ(backgroundNice(c.program, c.thread), c.expected) << c.program << " " << c.thread;
    }
}

TEST(BackgroundPriorityTests, AThreadOfAProgramStartedAtNiceFifteenGetsNineteen) {
    const int own = threadNice();
    if (own > 15) GTEST_SKIP() << "the test runs above nice 15 already";
    EXPECT_EQ(backgroundNiceInChild(15, 15), 19);
    // A thread lowered further before stays where it is: the helper never raises a thread.
    EXPECT_EQ(backgroundNiceInChild(15, 19), 19);
    if (own <= 3) {
        EXPECT_EQ(backgroundNiceInChild(3, 3), 13);
        EXPECT_EQ(backgroundNiceInChild(3, 18), 18);
    }
}

}  // namespace
}  // namespace lumenvale
