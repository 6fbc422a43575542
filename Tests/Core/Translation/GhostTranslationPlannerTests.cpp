/*
 * Checks the choice of a text to translate ahead of its commit, and the comparison that tells
 * whether such a translation fits a later text. The candidate comes from the pieces of a boundary
 * observation. The comparison reduces both source texts to a key without case, punctuation or
 * spacing, and requires the same target language.
 */
#include "Core/Translation/GhostTranslationPlanner.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumenvale {
namespace {

// Fills the two piece lists the candidate is taken from and leaves the rest of the observation at
// its defaults.
BoundaryObservation observation(std::vector<std::string> softPieces, std::vector<std::string> leading) {
    BoundaryObservation result;
    result.decision.softPieces = std::move(softPieces);
    result.decision.leading = std::move(leading);
    return result;
}

// Leading pieces rank after the soft ones, so the last non-blank leading piece wins when there is
// one. It is trimmed at the ends but keeps its inner spacing, then needs the minimum number of
// words.
TEST(GhostTranslationPlannerTests, LatestCandidateTakesTheLastStablePieceOfEnoughWords) {
    struct Case {
        const char* name;
        std::vector<std::string> softPieces;
        std::vector<std::string> leading;
        int minimumWords;
        std::optional<std::string> expected;
    };
    // Words are counted by white space, so an unspaced Chinese sentence is a single word and fails
    // a minimum of two, whatever its length.
    const std::vector<Case> cases = {
        {"one word", {"Hello"}, {}, 2, std::nullopt},
        {"two words", {"Hello there"}, {}, 2, "Hello there"},
        {"leading sentence wins", {"we went"}, {"I said hello."}, 2, "I said hello."},
        {"blank last piece skipped", {"we went"}, {"I said hello.", " \n "}, 2, "I said hello."},
        {"trimmed", {"  \tgood  morning\n"}, {}, 2, "good  morning"},
        {"Chinese without spaces is one word", {"我们今天去公园散步"}, {}, 2, std::nullopt},
        {"minimum of one", {"好"}, {}, 1, "好"},
        {"nothing", {}, {"  "}, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GhostTranslationPlanner::latestCandidate(observation(c.softPieces, c.leading), c.minimumWords),
                  c.expected)
            << c.name;
    }
    // Leaves the minimum to its default, which must be above one for this to be refused.
    EXPECT_EQ(GhostTranslationPlanner::latestCandidate(observation({"Hello"}, {})), std::nullopt);
}

TEST(GhostTranslationPlannerTests, NormalizedKeyIgnoresCasePunctuationAndSpacing) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Letter and number runs are lower-cased and joined by single spaces. Lower-casing is not case
    // folding: "Straße" keeps its ß and would not match "STRASSE". Text without letters or numbers
    // gives an empty key.
    const std::vector<Case> cases = {
        {"Hello, World!", "hello world"},
        {"hello   world", "hello world"},
        {"?!", ""},
        {"", ""},
        {"  It's 3.5 KM.", "it s 3 5 km"},
        {"ÉCOLE – Straße", "école straße"},
        {"你好，世界。", "你好 世界"},
    };
    for (const Case& c : cases) EXPECT_EQ(GhostTranslationPlanner::normalizedKey(c.text), c.expected) << c.text;
}

TEST(GhostTranslationPlannerTests, MatchesComparesSourceKeysAndTargetsExactly) {
    EXPECT_TRUE(GhostTranslationPlanner::matches("Hello, world!", "zh-Hans", "hello world", "zh-Hans"));
    // Target codes are compared as written, so a difference in case alone is a mismatch.
    EXPECT_FALSE(GhostTranslationPlanner::matches("Hello, world!", "zh-Hans", "hello world", "zh-hans"));
    EXPECT_FALSE(GhostTranslationPlanner::matches("Hello there", "zh-Hans", "hello world", "zh-Hans"));
}

}  // namespace
}  // namespace lumenvale
