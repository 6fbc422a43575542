/*
 * Checks how two versions of a caption are compared word by word. Text is first reduced to
 * normalized words, then the longest common subsequence of the two lists gives the counts. Fixed
 * tables pin down the edge cases, and a seeded random run compares the counts with a plain
 * full-table calculation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Core/Caption/CorrectionDiff.hpp"

namespace lumenvale {
namespace {

using Words = std::vector<std::string>;

TEST(CorrectionDiffTests, NormalizedWordsLowerCaseSplitAtBlanksAndKeepLettersAndNumbers) {
    struct Case {
        const char* text;
        Words expected;
    };
    // Characters that are neither kept nor a blank vanish without ending the word, so "3.5"
    // becomes "35", and a piece made only of punctuation yields no word at all.
    const Case cases[] = {
        {"Hello,  World!", {"hello", "world"}},
        {" - . -- ... ", {}},
        {"", {}},
        {"Don't well-known 3.5", {"dont", "wellknown", "35"}},
        {"one\ntwo\tthree four", {"onetwothree", "four"}},  // only U+0020 splits
        {"ÉCOLE Straße", {"école", "straße"}},
        {"Cafe\u0301!", {"cafe\u0301"}},  // the accent stays with its letter
        {"你好， 世界。", {"你好", "世界"}},
        {"Ⅻ ½", {"ⅻ", "½"}},  // numeric characters of every kind count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CorrectionDiff::normalizedWords(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(CorrectionDiffTests, WordCountsByLongestCommonSubsequence) {
    struct Case {
        const char* shown;
        const char* final;
        CorrectionDiff::WordCounts expected;
    };
    const Case cases[] = {
        {"the cat sat", "the cat sat down", {0, 1, 3}},
        {"Hello world.", "hello, world", {0, 0, 2}},
        {"a b c d", "d c b a", {3, 3, 1}},
        {"one two", "", {2, 0, 0}},
        {"", "one two", {0, 2, 0}},
        {"--- !!", "...", {0, 0, 0}},
        {"", "", {0, 0, 0}},
        {"don't stop", "dont stop", {0, 0, 2}},
        {"well-known fact", "wellknown fact", {0, 0, 2}},
        {"new\nline", "newline", {0, 0, 1}},
        {"a b a b a", "b a b", {2, 0, 3}},
        {"I think we should go", "I think he should go now", {1, 2, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CorrectionDiff::wordCounts(c.shown, c.final), c.expected) << c.shown << " | " << c.final;
    }
}

// The full (n+1)×(m+1) table, kept here as the reference the two-row form must agree with.
int referenceCommonLength(const Words& a, const Words& b) {
    // Row 0 and column 0 stay zero because an empty prefix has nothing in common with the other
    // list; the loops rely on that when they look back by one.
    std::vector<std::vector<int>> table(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
        }
    }
    return table[a.size()][b.size()];
}

TEST(CorrectionDiffTests, TwoRowProgrammeAgreesWithTheFullTable) {
    // The fixed seed repeats the same sentences on each run, so a failing round can be reproduced.
    std::mt19937 random(7);
    const char* vocabulary[] = {"a", "b", "c", "d", "e"};
    for (int round = 0; round < 300; ++round) {
        auto sentence = [&] {
            std::string text;
            // Lengths run from 0 to 13, so empty sentences occur too, and five possible words make
            // repeats frequent.
            const int count = static_cast<int>(random() % 14);
            for (int i = 0; i < count; ++i) text += std::string(vocabulary[random() % 5]) + " ";
            return text;
        };
        const std::string shown = sentence();
        const std::string final = sentence();
        const Words a = CorrectionDiff::normalizedWords(shown);
        const Words b = CorrectionDiff::normalizedWords(final);
        const int common = referenceCommonLength(a, b);
        const auto counts = CorrectionDiff::wordCounts(shown, final);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        ASSERT_EQ(counts, (CorrectionDiff::WordCounts{static_cast<int>(a.size()) - common,
                                                      static_cast<int>(b.size()) - common, common}))
            << shown << " | " << final;
    }
}

}  // namespace
}  // namespace lumenvale
