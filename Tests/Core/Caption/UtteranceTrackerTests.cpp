/*
 * Checks the bookkeeping UtteranceTracker does while one utterance grows. alignWords keeps a
 * first-seen and a revealed time per word position, and observe compares the leading sentences and
 * the tail with those of the call before to count rewrites. Both work on what earlier calls left
 * behind.
 */
#include "Core/Caption/UtteranceTracker.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

using Strings = std::vector<std::string>;

TEST(UtteranceTrackerTests, WordsAreRunsBetweenBlanksOnly) {
    EXPECT_EQ(UtteranceTracker::wordCount("  one  two\tthree\nfour "), 2u);  // tab and line end join
    EXPECT_EQ(UtteranceTracker::words(" a  b "), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(UtteranceTracker::wordCount(""), 0u);
}

TEST(UtteranceTrackerTests, AlignWordsForgetsLostPositionsAndStampsRegainedOnes) {
    UtteranceTracker tracker;
    tracker.alignWords("one two three four five", 1.0);
    // Marks the fifth word as revealed, so that the test can show this is lost once the text
    // shrinks to three words.
    tracker.wordRevealed[4] = 1.5;
    tracker.alignWords("one two three", 2.0);
    EXPECT_EQ(tracker.wordFirstSeen, (std::vector<double>{1.0, 1.0, 1.0}));
    tracker.alignWords("one two three four five", 3.0);
    EXPECT_EQ(tracker.wordFirstSeen, (std::vector<double>{1.0, 1.0, 1.0, 3.0, 3.0}));
    ASSERT_EQ(tracker.wordRevealed.size(), 5u);
    EXPECT_FALSE(tracker.wordRevealed[4].has_value());
}

TEST(UtteranceTrackerTests, ChurnCountsRewritesOfLeadingSentencesUntilTheyFreeze) {
    UtteranceTracker tracker;
    EXPECT_TRUE(tracker.observe("A b. C", {"A b."}, "C", 0, 1.0).empty());
    tracker.observe("A c. C", {"A c."}, "C", 0, 1.1);
    // The first sentence is rewritten for the second time, "A b." to "A c." to "A d.", while "E
    // f." is new and starts at 0.
    tracker.observe("A d. E f. G", {"A d.", "E f."}, "G", 0, 1.2);
    EXPECT_EQ(tracker.leadingChangeCounts, (std::vector<int>{2, 0}));

    // Two sentences freeze but only one had a count: the second gets 0.
    tracker.leadingChangeCounts = {2};
    // The 2 says how many leading sentences froze in this call; their counts are returned and
    // removed from the tracker.
    const std::vector<int> churn = tracker.observe("A d. E f. G", {}, "G", 2, 1.3);
    EXPECT_EQ(churn, (std::vector<int>{2, 0}));
    EXPECT_TRUE(tracker.leadingChangeCounts.empty());
    EXPECT_TRUE(tracker.prevDisplayLeading.empty());
}

TEST(UtteranceTrackerTests, TailThatOnlyGrowsIsNotAChange) {
    UtteranceTracker tracker;
    tracker.observe("we went", {}, "we went", 0, 1.0);  // grows from ""
    tracker.observe("we went home", {}, "we went home", 0, 1.1);
    tracker.observe("we went homeward", {}, "we went homeward", 0, 1.2);
    EXPECT_EQ(tracker.tailChangeCount, 0);
    // The old tail is no longer the beginning of the new one, so this counts as a rewrite. "home"
    // growing to "homeward" above did not.
    tracker.observe("he went homeward", {}, "he went homeward", 0, 1.3);
    EXPECT_EQ(tracker.tailChangeCount, 1);
    EXPECT_EQ(tracker.prevTail, "he went homeward");
}

}  // namespace
}  // namespace lumenvale
