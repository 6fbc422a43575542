/*
 * Checks the character diff that turns a base and a compare text into keep, remove and insert
 * runs. The expected runs fix more than the edit itself: they also settle which of several equally
 * short diffs is chosen and how characters are delimited. Identifiers are tested separately,
 * because they differ from call to call.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Core/Replay/ArenaTextDiff.hpp"

namespace lumenvale {
namespace {

using Runs = std::vector<std::pair<DiffType, std::string>>;

// Drops the token identifiers, which are new on each call and would make any comparison with fixed
// expectations fail.
Runs runsOf(const std::vector<DiffToken>& tokens) {
    Runs runs;
    for (const auto& token : tokens) runs.emplace_back(token.type, token.text);
    return runs;
}

TEST(ArenaTextDiffTests, DescribesTheCompareTextAsRuns) {
    constexpr auto keep = DiffType::keep;
    constexpr auto insert = DiffType::insert;
    constexpr auto remove = DiffType::remove;
    struct Case {
        std::string base;
        std::string compare;
        Runs runs;
    };
    // In each row, the keep and remove runs joined give the base, and the keep and insert runs
    // joined give the compare text. For `cat` and `cut` that is c+a+t and c+u+t. Where characters
    // are replaced, the removal comes before the insertion. Neighbouring characters of the same
    // kind share one run, and two empty texts give no runs at all.
    const Case cases[] = {
        {"", "", {}},
        {"cat", "cut", {{keep, "c"}, {remove, "a"}, {insert, "u"}, {keep, "t"}}},
        {"ab", "ba", {{remove, "a"}, {keep, "b"}, {insert, "a"}}},
        {"abc", "acb", {{keep, "a"}, {remove, "b"}, {keep, "c"}, {insert, "b"}}},
        {"", "xy", {{insert, "xy"}}},
        {"xy", "", {{remove, "xy"}}},
        {"same text", "same text", {{keep, "same text"}}},
        // The walk starts from the end, so a shifted blank joins the later run.
        {"hello world", "hello there world", {{keep, "hello"}, {insert, " there"}, {keep, " world"}}},
        {"ab12cd", "abXYcd", {{keep, "ab"}, {remove, "12"}, {insert, "XY"}, {keep, "cd"}}},
        // Graphemes, not code points: a flag and a family emoji are single characters.
        {"🇨🇳a👨‍👩‍👧", "🇨🇳b👨‍👩‍👧", {{keep, "🇨🇳"}, {remove, "a"}, {insert, "b"}, {keep, "👨‍👩‍👧"}}},
        {"你好世界", "你们好世界", {{keep, "你"}, {insert, "们"}, {keep, "好世界"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runsOf(ArenaTextDiff::tokens(c.base, c.compare)), c.runs) << c.base << " → " << c.compare;
    }
}

// The two spellings differ in bytes (5 against 6 in UTF-8) but are canonically equivalent, so the
// result is one keep run. Swapping the arguments shows that the kept text comes from the first
// one.
TEST(ArenaTextDiffTests, CanonicallyEquivalentCharactersAreKeptInTheBaseForm) {
    const std::string precomposed = "caf\u00e9";
    const std::string decomposed = "cafe\u0301";
    EXPECT_EQ(runsOf(ArenaTextDiff::tokens(precomposed, decomposed)), (Runs{{DiffType::keep, precomposed}}));
    EXPECT_EQ(runsOf(ArenaTextDiff::tokens(decomposed, precomposed)), (Runs{{DiffType::keep, decomposed}}));
}

TEST(ArenaTextDiffTests, EveryCallDrawsNewIdentifiers) {
    const auto first = ArenaTextDiff::tokens("cat", "cut");
    const auto second = ArenaTextDiff::tokens("cat", "cut");
    // Stops the test unless both results have the same length, so `second[i]` stays in range
    // below.
    ASSERT_EQ(runsOf(first), runsOf(second));
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_NE(first[i].id, second[i].id);
        // With the four tokens of this diff, the inner loop compares 3 + 2 + 1 = 6 pairs within
        // the first call.
        for (std::size_t k = i + 1; k < first.size(); ++k) EXPECT_NE(first[i].id, first[k].id);
    }
}

}  // namespace
}  // namespace lumenvale
