/*
 * Checks the count of word edits between a reference and a recognised text, and the percentage
 * tallied over several such pairs. Texts are first split into lower-cased words without sentence
 * marks, so only differing words cost anything.
 */
#include "Tests/Support/WordErrorRate.hpp"

#include <gtest/gtest.h>

namespace lumenvale::testing {
namespace {

TEST(WordErrorRate, CountsSubstitutionsInsertionsAndDeletions) {
    struct Case {
        const char* reference;
        const char* hypothesis;
        std::size_t errors;
    };
    // In the pair with two errors, "ill" became "illness" and "disposed" became "those"; with one
    // side empty, each word of the other is one error.
    const Case cases[] = {
        {"he was not an ill disposed young man", "he was not an ill disposed young man", 0},
        {"He Was NOT", "he  was\tnot", 0},                          // case and spacing do not count
        {"he was not. he might", "He was not. He might.", 0},      // nor the recogniser's marks
        {"it's done", "It's done .", 0},
        {"he was not", "he is not", 1},                             // substitution
        {"he was not", "he was not quite", 1},                      // insertion
        {"he was not", "was not", 1},                               // deletion
        {"an ill disposed young man", "an illness those young man", 2},
        {"a b c d", "d c b a", 4},                                  // a reversal: no cheaper path than 4 edits
        {"", "something heard", 2},
        {"nothing heard", "", 2},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordErrors(lowerCasedWords(c.reference), lowerCasedWords(c.hypothesis)), c.errors)
            << '"' << c.reference << "\" vs \"" << c.hypothesis << '"';
    }
}

TEST(WordErrorRate, TallyDividesAllErrorsByAllReferenceWords) {
    WordErrorTally tally;
    // With no reference words yet the rate is 0 rather than a division by zero.
    EXPECT_EQ(tally.percent(), 0.0);
    tally.add("he was not an ill disposed young man", "he was not an illness those young man");  // 8 words, 2 errors
    tally.add("He might", "he may");                                                            // 2 words, 1 error
    EXPECT_EQ(tally.errors, 3u);
    EXPECT_EQ(tally.referenceWords, 10u);
    // Errors and words are summed before dividing: (2 + 1) / (8 + 2) is 30 %, whereas the mean of
    // the two rates, 25 % and 50 %, would be 37.5 %.
    EXPECT_DOUBLE_EQ(tally.percent(), 30.0);
}

}  // namespace
}  // namespace lumenvale::testing
