/*
 * Drives the word-by-word reveal of streaming text on a hand-moved clock and checks the character
 * counts it reports, the waits between its steps and the byte ranges it highlights. Two tests run
 * the static pace and split functions over tables. The others share a fixture: stream() hands over
 * a text, the test advances `timers`, and the callback writes each count to `reveals`. With
 * animation on, the first count arrives only after such an advance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Subtitle/SmoothStreamingReveal.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

class SmoothStreamingRevealTest : public ::testing::Test {
protected:
    SmoothStreamingRevealTest() {
        reveal.setOnReveal([this](int count) { reveals.push_back(count); });
    }

    // Runs the reveal until it ends, returning the counts it reported and the waits between them.
    void runToEnd() {
        // Jumps straight to each deadline, so the loop ends only when a step leaves no timer
        // behind. The first wait recorded is the one before the first step. The last deadline can
        // pass without a new count, so `waits` may be longer than `reveals`.
        while (timers.nextDeadline()) {
            const double before = clock.monotonicNow();
            timers.advanceTo(*timers.nextDeadline());
            waits.push_back(clock.monotonicNow() - before);
        }
    }

    VirtualClock clock;
    ManualTimerService timers{clock};
    SmoothStreamingReveal reveal{timers};
    std::vector<int> reveals;
    std::vector<double> waits;
};

TEST(SmoothStreamingRevealPace, FollowsTheTable) {
    struct Case {
        double pace;
        int remaining;
        double milliseconds;
    };
    // The table fits pace * 24 / max(remaining, 24) with a lower limit of 90 ms: 320 with 36 left
    // gives 320 * 24 / 36 = 213.33, while 320 with 96 left would give 80 and is held at 90.
    const std::vector<Case> cases = {
        {80, 1, 90},    {80, 400, 90},  {150, 24, 150}, {150, 36, 100}, {150, 48, 90},
        {320, 1, 320},  {320, 24, 320}, {320, 36, 213.333333}, {320, 48, 160}, {320, 96, 90},
        {40, 5, 90},
    };
    for (const Case& test : cases) {
        EXPECT_NEAR(SmoothStreamingReveal::stepDelayMilliseconds(test.pace, test.remaining), test.milliseconds, 1e-3)
            << test.pace << " " << test.remaining;
    }
}

TEST(SmoothStreamingRevealSplit, HighlightsTheLastWordWithItsTrailingSpaces) {
    struct Case {
        std::string text;
        int count;
        bool highlight;
        // Byte offsets, although `count` is in characters: one Chinese character ends at byte 3.
        // With highlighting off the start equals the end, an empty range.
        std::size_t highlightStart;
        std::size_t visibleEnd;
    };
    const std::vector<Case> cases = {
        {"one two three", 8, true, 4, 8},    // "one " + "two " highlighted
        {"one two three", 13, true, 8, 13},
        {"one two three", 13, false, 13, 13},
        {"one two", 99, true, 4, 7},         // a count past the end shows everything
        {"   ", 2, true, 2, 2},              // all spaces: no highlight
        {"", 3, true, 0, 0},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", 1, true, 0, 3},  // Chinese: one character
        {"e\xCC\x81t\xC3\xA9 x", 2, true, 0, 4},      // a combining mark belongs to its letter
        {"a\tb c", 3, true, 0, 3},           // a tab is a word character
    };
    for (const Case& test : cases) {
        const auto split = SmoothStreamingReveal::split(test.text, test.count, test.highlight);
        EXPECT_EQ(split.highlightStart, test.highlightStart) << test.text << " " << test.count;
        EXPECT_EQ(split.visibleEnd, test.visibleEnd) << test.text << " " << test.count;
    }
}

TEST_F(SmoothStreamingRevealTest, RevealsWordByWordAndContinuesAGrownText) {
    reveal.setOptions({true, 150, false});
    reveal.stream("  aa bb");
    // The first step is due at once but runs from a timer, so an advance of zero is enough to
    // trigger it.
    timers.advance(0);
    EXPECT_EQ(reveals, std::vector<int>{5});  // leading spaces come with the first word
    reveal.stream("  aa bb cc dd");
    runToEnd();
    EXPECT_EQ(reveals, (std::vector<int>{5, 8, 11, 13}));
    EXPECT_FALSE(reveal.isRevealing());
    // Everything revealed: a change to the same length starts nothing.
    reveals.clear();
    reveal.stream("  aa bb cc ee");
    EXPECT_FALSE(reveal.isRevealing());
    EXPECT_TRUE(reveals.empty());
}

TEST_F(SmoothStreamingRevealTest, StepsWaitByThePace) {
    reveal.setOptions({true, 320, false});
    reveal.stream("aaaaaaaaaa bbbbbbbbbb cccccccccc dddddd");  // 39 characters
    runToEnd();
    ASSERT_EQ(reveals, (std::vector<int>{11, 22, 33, 39}));
    ASSERT_EQ(waits.size(), 5u);
    // A wait is worked out from what was left before its step: 39 characters before the first,
    // then 39 - 11 = 28. With 17 and 6 left, both under 24, the full 320 ms applies. `waits[0]`
    // leads to the first step, and the timer behind `waits[4]` reveals nothing more.
    EXPECT_NEAR(waits[1], 320 * 24.0 / 39 / 1000, 1e-9);
    EXPECT_NEAR(waits[2], 320 * 24.0 / 28 / 1000, 1e-9);
    EXPECT_NEAR(waits[3], 0.320, 1e-9);
    EXPECT_NEAR(waits[4], 0.320, 1e-9);
}

TEST_F(SmoothStreamingRevealTest, TextWithoutSpacesIsOneStep) {
    reveal.setOptions({true, 150, false});
    reveal.stream("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C");
    runToEnd();
    EXPECT_EQ(reveals, std::vector<int>{4});
}

TEST_F(SmoothStreamingRevealTest, ALargeBacklogJumpsToTheEnd) {
    reveal.setOptions({true, 150, false});
    std::string text(401, 'x');
    reveal.stream(text);
    runToEnd();
    EXPECT_EQ(reveals, std::vector<int>{401});
    reveals.clear();
    reveal.stream(text + " " + std::string(399, 'y'));  // 400 pending: a step, with a wait after it
    timers.advance(0);
    EXPECT_EQ(reveals, std::vector<int>{801});
    EXPECT_TRUE(reveal.isRevealing());
}

TEST_F(SmoothStreamingRevealTest, AShrinkingTextLowersTheCountWithoutStoppingTheReveal) {
    reveal.setOptions({true, 150, false});
    reveal.stream("aa bb cc dd");
    timers.advance(0);
    timers.advance(0.15);
    ASSERT_EQ(reveal.revealedCount(), 6);
    reveal.stream("aa b");
    EXPECT_EQ(reveal.revealedCount(), 4);
    EXPECT_TRUE(reveal.isRevealing());
    EXPECT_EQ(reveals, (std::vector<int>{3, 6}));  // lowering reports nothing
}

TEST_F(SmoothStreamingRevealTest, WithoutAnimationOrWithReducedMotionTheTextShowsAtOnce) {
    for (SmoothStreamingReveal::Options options : {SmoothStreamingReveal::Options{false, 150, false},
                                                   SmoothStreamingReveal::Options{true, 150, true}}) {
        // A new object for each option set, with its own counts, so nothing carries over from the
        // round before. No timer is advanced here: the count must arrive inside stream().
        SmoothStreamingReveal plain(timers);
        std::vector<int> counts;
        plain.setOnReveal([&counts](int count) { counts.push_back(count); });
        plain.setOptions(options);
        plain.stream("aa bb cc");
        EXPECT_EQ(plain.revealedCount(), 8);
        EXPECT_EQ(counts, std::vector<int>{8});
        EXPECT_FALSE(plain.isRevealing());
    }
}

TEST_F(SmoothStreamingRevealTest, DisappearingKeepsTheCountAndAppearingContinues) {
    reveal.setOptions({true, 150, false});
    reveal.stream("aa bb cc");
    timers.advance(0);
    reveal.disappear();
    // After disappear() no step moves the count, even with every deadline run. Streaming the same
    // text again goes on from 3, not from 0.
    runToEnd();
    EXPECT_EQ(reveal.revealedCount(), 3);
    reveal.stream("aa bb cc");
    runToEnd();
    EXPECT_EQ(reveals, (std::vector<int>{3, 6, 8}));
}

}  // namespace
}  // namespace lumenvale
