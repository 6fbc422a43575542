/*
 * Checks how transcript text is cut into paragraphs and words, how a word becomes a comparison
 * key, and how a token is found again in the text. The functions under test return byte ranges or
 * optional values, so the tests turn ranges back into text before comparing. Each case is a table
 * row or a single call with no shared state.
 */
#include <gtest/gtest.h>

#include "App/History/HistoryTranscriptContentText.hpp"

namespace lumenvale {
namespace {

// The ranges are half-open byte offsets, so `end - begin` is the length that `substr` needs.
// Copying the pieces out lets a failed case print words, not offsets.
std::vector<std::string> transcriptWords(std::string_view text) {
    std::vector<std::string> words;
    for (const auto& range : HistoryTranscriptContentText::wordRanges(text)) {
        words.emplace_back(text.substr(range.begin, range.end - range.begin));
    }
    return words;
}

TEST(HistoryTranscriptContentTextTests, ParagraphsAreTheNonEmptyTrimmedLinesNumberedWithoutGaps) {
    // Blank and whitespace-only lines use up no number: "Three." is the fifth line, yet its index
    // is 2.
    const auto paragraphs = HistoryTranscriptContentText::paragraphInfos("  One.\n\n \t\nTwo. \nThree.\n\n");
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[2], (HistoryTranscriptParagraphInfo{2, "Three."}));
    EXPECT_EQ(paragraphs[0].text, "One.");
    EXPECT_TRUE(HistoryTranscriptContentText::paragraphInfos("\n \n").empty());
}

TEST(HistoryTranscriptContentTextTests, WordsAreRunsOfLettersHyphensAndApostrophes) {
    // Digits end a word but a trailing hyphen stays, so "word-123" gives "word-". Accented letters
    // take several bytes in UTF-8 and must not split a word.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Hello, hello world", {"Hello", "hello", "world"}},
        {"I don't know", {"I", "don't", "know"}},
        {"word-123 next", {"word-", "next"}},
        {"café naïve", {"café", "naïve"}},
        {"3 + 4 = 7", {}},
        {"end'", {"end'"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(transcriptWords(text), expected) << text;
}

TEST(HistoryTranscriptContentTextTests, KeysAreLowerCaseWordsWithoutEdgesAndOnlyIOrAAsSingleLetters) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Hello,", "hello"}, {"hello", "hello"},     {"don't", "don't"}, {"I", "i"},
        {"a", "a"},          {"b", std::nullopt},    {"word-", "word"},  {"'quoted'", "quoted"},
        {"123", std::nullopt}, {"--", std::nullopt}, {"Ärger", "ärger"},
    };
    for (const auto& [word, key] : cases) EXPECT_EQ(HistoryTranscriptContentText::normalizedWord(word), key) << word;
}

TEST(HistoryTranscriptContentTextTests, TheTokenRangePrefersItsIndexThenTheFirstMatchThenTheIndexAlone) {
    const std::string text = "The cat saw the Cat, then left.";
    const auto word = [&](std::optional<HistoryTranscriptWordRange> range) {
        return range ? text.substr(range->begin, range->end - range->begin) + "@" + std::to_string(range->begin)
                     : std::string("none");
    };
    using HistoryTranscriptContentText::wordRange;
    // Indexes count words from 0: The, cat, saw, the, Cat, then, left. Index 4 is "Cat" at byte
    // 16, matched without regard to case.
    EXPECT_EQ(word(wordRange(text, 4, "cat")), "Cat@16");   // matches at its index
    EXPECT_EQ(word(wordRange(text, 0, "cat")), "cat@4");    // the index holds another word: the first match
    EXPECT_EQ(word(wordRange(text, 2, "dog")), "saw@8");    // no match at all: the word at the index
    EXPECT_EQ(word(wordRange(text, 9, "dog")), "none");     // and none past the end
    EXPECT_EQ(word(wordRange(text, -1, "cat")), "none");
    EXPECT_EQ(word(wordRange("1 2 3", 0, "cat")), "none");
    // The token is only lower-cased, not cut down to a key.
    EXPECT_EQ(word(wordRange(text, 9, "The")), "The@0");
}

}  // namespace
}  // namespace lumenvale
