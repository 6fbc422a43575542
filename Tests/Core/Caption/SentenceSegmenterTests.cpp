/*
 * Checks how SentenceSegmenter cuts a text into sentences, clauses and capped chunks. The table
 * drives pieces with one text and one set of options per row; the single tests after it cover
 * segment, which parts the finished pieces from the live last one, and countUnits, which measures
 * in words or characters. A closing random test checks what must hold for any input: pieces are
 * trimmed, non-empty and lose no visible character.
 */
#include "Core/Caption/SentenceSegmenter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Core/Text/UnicodeText.hpp"
#include "Tests/Support/NumberedWords.hpp"

namespace lumenvale {
namespace {

using testing::numberedWords;
using Pieces = std::vector<std::string>;

// The character is a string because a CJK character takes several bytes in UTF-8; the count is in
// characters, not bytes.
std::string repeated(const std::string& character, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += character;
    return text;
}

// One row of the table. The name becomes part of the test name, so it has to be unique and made of
// letters and digits, or GoogleTest refuses the suite.
struct PiecesCase {
    std::string name;
    std::string text;
    bool clauseLevel;
    int cap;
    BoundaryUnit unit;
    Pieces expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PiecesCase. Without it a failure would print the row as raw bytes.
void PrintTo(const PiecesCase& c, std::ostream* os) { *os << c.name; }

class SentenceSegmenterPiecesTests : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(SentenceSegmenterPiecesTests, CutsAsExpected) {
    const PiecesCase& c = GetParam();
    EXPECT_EQ(SentenceSegmenter::pieces(c.text, c.clauseLevel, c.cap, c.unit), c.expected);
}

constexpr auto W = BoundaryUnit::words;
constexpr auto C = BoundaryUnit::characters;

// The cap applies to the unpunctuated tail alone: 60 words closed by a full stop stay whole. A
// tail may exceed the cap by 8 words or 12 CJK characters before it is cut, which avoids tiny
// remainders: with a cap of 28, 36 words stay whole and 37 become 28 and 9. In the CJK rows 60
// characters stay whole and 108 become 48 and 60. A Latin tail in character units is counted in
// words and gets the margin of 8, so 60 words exceed 48 + 8 and are cut.
INSTANTIATE_TEST_SUITE_P(
    Table, SentenceSegmenterPiecesTests,
    ::testing::Values(
        PiecesCase{"empty", "", false, 28, W, {}},
        PiecesCase{"blanksAndNewlines", "  \n\t \u3000 ", false, 28, W, {}},
        PiecesCase{"titleAbbreviation", "Dr. Smith arrived. He sat", false, 28, W, {"Dr. Smith arrived.", "He sat"}},
        PiecesCase{"decimalNumber", "It costs 3.5 dollars. Ok", false, 28, W, {"It costs 3.5 dollars.", "Ok"}},
        PiecesCase{"closingQuoteStays", "He said \"stop.\" Then he left", false, 28, W,
                   {"He said \"stop.\"", "Then he left"}},
        PiecesCase{"timeOfDay", "We met at 5 p.m. Then we ate", false, 28, W, {"We met at 5 p.m. Then we ate"}},
        PiecesCase{"initial", "I saw J. Smith", false, 28, W, {"I saw J. Smith"}},
        PiecesCase{"pronounIIsNoInitial", "It was I. Then we left", false, 28, W, {"It was I.", "Then we left"}},
        PiecesCase{"lowerCaseIStaysAnInitial", "Ask i. Now", false, 28, W, {"Ask i. Now"}},
        PiecesCase{"dottedInitials", "in the U.S.A. today", false, 28, W, {"in the U.S.A. today"}},
        PiecesCase{"protectedStemsWhateverTheyMean", "I said no. Then he sat. We left", false, 28, W,
                   {"I said no. Then he sat. We left"}},
        PiecesCase{"bracketedAbbreviation", "Bring fruit (e.g.) apples. Fine", false, 28, W,
                   {"Bring fruit (e.g.) apples.", "Fine"}},
        PiecesCase{"longDottedPartsAreNotInitials", "Visit example.com. Now", false, 28, W,
                   {"Visit example.com.", "Now"}},
        PiecesCase{"nonLatinInitial", "Ask É. Now", false, 28, W, {"Ask É. Now"}},
        PiecesCase{"onlyFullStopIsTestedForAbbreviations", "Who is the dr? Me", false, 28, W,
                   {"Who is the dr?", "Me"}},
        PiecesCase{"markAtTheEnd", "Hello.", false, 28, W, {"Hello."}},
        PiecesCase{"markBeforeLetter", "Hello.World", false, 28, W, {"Hello.World"}},
        PiecesCase{"markRun", "Really?! Yes", false, 28, W, {"Really?!", "Yes"}},
        PiecesCase{"newlineAndNoBreakSpaceAreWhiteSpace", "Go.\nNow. Then.\u00A0Later", false, 28, W,
                   {"Go.", "Now.", "Then.", "Later"}},
        PiecesCase{"clauseMarksIgnoredAtSentenceLevel", "I went home, then I slept", false, 28, W,
                   {"I went home, then I slept"}},
        PiecesCase{"shortClauseStays", "Yes, I do.", true, 28, W, {"Yes, I do."}},
        PiecesCase{"clauseOfThreeWords", "I went home, then I slept", true, 28, W, {"I went home,", "then I slept"}},
        PiecesCase{"thousandsSeparator", "About 1,000 people came, all of them", true, 28, W,
                   {"About 1,000 people came,", "all of them"}},
        PiecesCase{"greekQuestionMarkIsASemicolon", "I went home\u037E then I slept", true, 28, W,
                   {"I went home\u037E", "then I slept"}},
        PiecesCase{"combiningMarkMakesANewCharacter", "Go.\u0301 Now", false, 28, W, {"Go.\u0301 Now"}},
        PiecesCase{"cjkFullStopNeedsNoBlank", "你好。我们走吧", false, 48, C, {"你好。", "我们走吧"}},
        PiecesCase{"cjkClause", "你好，世界", true, 48, C, {"你好，", "世界"}},
        PiecesCase{"cjkShortClauseStays", "你，好", true, 48, C, {"你，好"}},
        PiecesCase{"cjkCornerBracketCloser", "「你好。」他说", false, 48, C, {"「你好。」", "他说"}},
        PiecesCase{"ideographicCommaColonEllipsisEndNothing", "我们、你们：他们…好", true, 48, C,
                   {"我们、你们：他们…好"}},
        PiecesCase{"characterUnitWithoutIdeographCountsWords", "Hi, there friend", true, 48, C,
                   {"Hi, there friend"}},
        PiecesCase{"tailAtCapPlusEightStaysWhole", numberedWords(36), false, 28, W, {numberedWords(36)}},
        PiecesCase{"tailOf37", numberedWords(37, "  "), false, 28, W,
                   {numberedWords(28), "w29 w30 w31 w32 w33 w34 w35 w36 w37"}},
        PiecesCase{"longPunctuatedPieceStaysWhole", numberedWords(60) + ". Ok", false, 28, W,
                   {numberedWords(60) + ".", "Ok"}},
        PiecesCase{"latinTailInCharacterUnitsIsCutByWords", "Ok. " + numberedWords(60), false, 48, C,
                   {"Ok.", numberedWords(48), "w49 w50 w51 w52 w53 w54 w55 w56 w57 w58 w59 w60"}},
        PiecesCase{"cjkTailAtCapPlusTwelveStaysWhole", repeated("字", 60), false, 48, C, {repeated("字", 60)}},
        PiecesCase{"cjkTailOf100", repeated("字", 100), false, 48, C, {repeated("字", 48), repeated("字", 52)}},
        PiecesCase{"cjkTailRestKeepsThirteen", repeated("字", 108), false, 48, C,
                   {repeated("字", 48), repeated("字", 60)}},
        PiecesCase{"cjkTailKeepsInnerSpacing", repeated("字", 47) + "a b" + repeated("字", 12), false, 48, C,
                   {repeated("字", 47) + "a", "b" + repeated("字", 12)}},
        PiecesCase{"capBelowOneCountsAsOne", numberedWords(10), false, 0, W,
                   {"w1", "w2 w3 w4 w5 w6 w7 w8 w9 w10"}}),
    [](const ::testing::TestParamInfo<PiecesCase>& info) { return info.param.name; });

// Chunks of 28 come off while more than 28 + 8 words remain: 100 leaves 72, then 44, then 16,
// which is within the limit and stays as the last piece.
TEST(SentenceSegmenterTests, LongTailChunksOfAHundredWords) {
    // No options are passed, so this also pins the defaults: a cap of 28, counted in words.
    const Pieces pieces = SentenceSegmenter::pieces(numberedWords(100));
    // The loop indexes expectedCounts by piece, so a wrong number of pieces has to stop the test
    // here.
    ASSERT_EQ(pieces.size(), 4u);
    const std::vector<int> expectedCounts = {28, 28, 28, 16};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(SentenceSegmenter::countUnits(pieces[i], BoundaryUnit::words), expectedCounts[i]) << pieces[i];
    }
    EXPECT_EQ(pieces.back(), "w85 w86 w87 w88 w89 w90 w91 w92 w93 w94 w95 w96 w97 w98 w99 w100");
}

TEST(SentenceSegmenterTests, SegmentSplitsLeadingFromLive) {
    EXPECT_EQ(SentenceSegmenter::segment("Go. Now. And then"),
              (SentenceSegmenter::Segmentation{{"Go.", "Now."}, "And then"}));
    // The last piece is live even when it ends in a full stop; it counts as finished once another
    // piece follows it.
    EXPECT_EQ(SentenceSegmenter::segment("Go. Now."), (SentenceSegmenter::Segmentation{{"Go."}, "Now."}));
    EXPECT_EQ(SentenceSegmenter::segment("   "), SentenceSegmenter::Segmentation{});
}

TEST(SentenceSegmenterTests, CountsWordsOrNonWhiteSpaceCharacters) {
    // The ideographic space separates words like an ordinary blank.
    EXPECT_EQ(SentenceSegmenter::countUnits(" Hello,  big\u3000world ", BoundaryUnit::words), 3);
    // White space does not count but punctuation does: "Hello," has 6 characters, "big" 3 and
    // "world" 5.
    EXPECT_EQ(SentenceSegmenter::countUnits(" Hello,  big\u3000world ", BoundaryUnit::characters), 14);
    // The flag is two code points but one character, so the total is three CJK characters plus
    // one.
    EXPECT_EQ(SentenceSegmenter::countUnits("你好，🇺🇸", BoundaryUnit::characters), 4);
    EXPECT_EQ(SentenceSegmenter::countUnits("", BoundaryUnit::words), 0);
}

// Random ASCII and CJK text: whatever the options, pieces are trimmed and non-empty and together hold every
// non-white-space character of the input, in order.
TEST(SentenceSegmenterTests, PiecesKeepEveryCharacterOfRandomText) {
    // Blanks are listed several times so that they come up often, and abbreviations are whole
    // entries because single letters would seldom form them.
    const std::vector<std::string> alphabet = {
        "a", "B", "c", "z", "J", "0", "7", " ", " ", " ", "  ", "\n", "\t", ".", ".", "?", "!", ",", ";", "\"",
        "'", ")", "]", "e.g.", "Dr.", "p.m.", "你", "好", "世", "界", "。", "？", "！", "，", "；", "、", "」",
        "）", "\u3000", "…"};
    // The fixed seed makes a failure repeatable. The engine's sequence is set by the standard but
    // the distributions are not, so another standard library may build other texts.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 400);
    std::uniform_int_distribution<int> cap(1, 50);
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        const int symbols = length(random);
        for (int i = 0; i < symbols; ++i) text += alphabet[pick(random)];
        // Taking the remainders by 2 and by 3 brings up all four pairings of clause level and unit
        // within every six rounds.
        const bool clauseLevel = round % 2 == 0;
        const BoundaryUnit unit = round % 3 == 0 ? BoundaryUnit::characters : BoundaryUnit::words;
        const int maxUnits = cap(random);

        const Pieces pieces = SentenceSegmenter::pieces(text, clauseLevel, maxUnits, unit);
        std::string joined;
        for (const std::string& piece : pieces) {
            ASSERT_FALSE(piece.empty()) << text;
            ASSERT_EQ(UnicodeText::trimmed(piece), piece) << text;
            // Cutting drops the white space between pieces, so a blank is put back; visible skips
            // it in the comparison.
            if (!joined.empty()) joined += ' ';
            joined += piece;
        }
        // Lists the non-white-space characters as separate strings, so that the comparison ignores
        // spacing and still notices a character that was split, lost or moved.
        auto visible = [](std::string_view source) {
            std::vector<std::string> kept;
            for (const auto& character : UnicodeText::characters(source)) {
                if (!character.whiteSpace) kept.emplace_back(character.text);
            }
            return kept;
        };
        ASSERT_EQ(visible(joined), visible(text)) << "text: " << text << " clauseLevel: " << clauseLevel
                                                  << " cap: " << maxUnits;
    }
}

}  // namespace
}  // namespace lumenvale
