/*
 * Feeds literal /proc text to the two parsers, one for a process's status file and one for a
 * thread's stat line, so the results do not depend on the running kernel. Good input is checked
 * down to the unit conversion, and malformed input has to give an empty result rather than partial
 * numbers.
 */
#include "Platform/System/ProcFileParsing.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(ProcFileParsingTests, StatusGivesResidentVirtualAndWhatOnlyTheProcessHolds) {
    const auto memory = ProcFileParsing::statusMemory(
        "Name:\tlumenvale\nVmPeak:\t  900000 kB\nVmSize:\t  812345 kB\nVmRSS:\t  204800 kB\nRssAnon:\t  150000 kB\n"
        "RssFile:\t   50000 kB\nRssShmem:\t    4800 kB\nVmSwap:\t    1024 kB\nThreads:\t41\n");
    ASSERT_TRUE(memory);
    // The kernel's kB are units of 1024 bytes.
    EXPECT_EQ(memory->residentBytes, 204800u * 1024);
    EXPECT_EQ(memory->virtualBytes, 812345u * 1024);
    // Footprint is anonymous plus shared memory plus swap, 155824 kB here. RssFile is left out,
    // since file pages can be read again from disk.
    EXPECT_EQ(memory->footprintBytes, (150000u + 4800u + 1024u) * 1024);

    // Older kernels have no RssAnon split: the footprint counts what is there.
    const auto older = ProcFileParsing::statusMemory("VmSize:\t100 kB\nVmRSS:\t80 kB\nVmSwap:\t2 kB\n");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->footprintBytes, 2u * 1024);

    EXPECT_FALSE(ProcFileParsing::statusMemory(""));
    // VmRSSX must not pass for VmRSS: the key has to match in full, and without a resident size
    // there is no result.
    EXPECT_FALSE(ProcFileParsing::statusMemory("VmSize:\t100 kB\nVmRSSX:\t80 kB\n"));
    EXPECT_FALSE(ProcFileParsing::statusMemory("VmRSS:\tlots\n"));
}

TEST(ProcFileParsingTests, ThreadStatIsReadAfterTheLastParenthesis) {
    struct Case {
        const char* stat;
        std::int32_t runState;
        double userSeconds;
        double systemSeconds;
    };
    const Case cases[] = {
        {"4242 (lumenvale) R 1 4242 4242 0 -1 4194304 100 0 0 0 250 75 0 0 20 0 41 0 1 2 3\n", 1, 2.5, 0.75},
        // A name with spaces and parentheses of its own.
        {"4243 ((a b) c)) S 1 4242 4242 0 -1 4194368 3 0 0 0 7 3 0 0 20 0 41 0 1 2 3", 3, 0.07, 0.03},
        {"4244 (Lumenvale.Perf) D 1 1 1 0 -1 0 0 0 0 0 0 0 0 0", 4, 0, 0},
        {"4245 (x) t 1 1 1 0 -1 0 0 0 0 0 1 1", 2, 0.01, 0.01},
        {"4246 (x) I 1 1 1 0 -1 0 0 0 0 0 1 1", 3, 0.01, 0.01},
        {"4247 (x) Z 1 1 1 0 -1 0 0 0 0 0 1 1", 5, 0.01, 0.01},
        {"4248 (x) X 1 1 1 0 -1 0 0 0 0 0 1 1", 5, 0.01, 0.01},
        {"4249 (x) T 1 1 1 0 -1 0 0 0 0 0 1 1", 2, 0.01, 0.01},
        {"4250 (x) W 1 1 1 0 -1 0 0 0 0 0 1 1", 0, 0.01, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stat);
        const auto thread = ProcFileParsing::threadStat(c.stat, 7, 100.0);
        ASSERT_TRUE(thread);
        // The ID is the one passed in, not the number that opens the line.
        EXPECT_EQ(thread->threadID, 7u);
        EXPECT_EQ(thread->runState, c.runState);
        EXPECT_DOUBLE_EQ(thread->userSeconds, c.userSeconds);
        EXPECT_DOUBLE_EQ(thread->systemSeconds, c.systemSeconds);
    }
    // In order: no text, no parentheses, a line that ends before the system time, a time with a
    // stray letter, and a state of two letters.
    for (const char* broken : {"", "4242 lumenvale R 1", "4242 (x) R 1 1 1 0 -1 0 0 0 0 0 12",
                               "4242 (x) R 1 1 1 0 -1 0 0 0 0 0 1x 1", "4242 (x) RR 1 1 1 0 -1 0 0 0 0 0 1 1"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(ProcFileParsing::threadStat(broken, 7, 100.0));
    }
}

}  // namespace
}  // namespace lumenvale
