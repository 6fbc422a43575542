/*
 * Checks three text helpers on literal inputs: a 64-bit hash printed as hex, splitting at white
 * space, and cutting a text after a number of visible characters. The inputs mix ASCII with
 * multi-byte text, because bytes, code points and characters give different counts there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Speech/RecogniserText.hpp"

namespace lumenvale {
namespace {

TEST(RecogniserText, Fnv1a64HexIsSixteenLowerCaseDigits) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"foobar", "85944171f73967e8"},
        // Hashes the UTF-8 bytes: "é" is c3 a9.
        {"\xc3\xa9", "0ac21707b7181e01"},
    };
    // The hash of "é" starts with a zero, so this also fails if the number is printed without
    // padding to sixteen digits.
    for (const auto& [text, hash] : cases) EXPECT_EQ(RecogniserText::fnv1a64Hex(text), hash) << text;
}

TEST(RecogniserText, WordsAreThePiecesBetweenWhiteSpace) {
    using Words = std::vector<std::string_view>;
    EXPECT_EQ(RecogniserText::words(""), Words{});
    EXPECT_EQ(RecogniserText::words(" \t\n "), Words{});
    EXPECT_EQ(RecogniserText::words("  thanks  for\twatching\n"), (Words{"thanks", "for", "watching"}));
    // No-break and ideographic spaces separate words too; punctuation belongs to its word.
    EXPECT_EQ(RecogniserText::words("a\u00a0b\u3000c, d."), (Words{"a", "b", "c,", "d."}));
    // Words come from white space alone, so each unspaced Chinese run counts as one.
    EXPECT_EQ(RecogniserText::wordCount("你好 世界"), 2u);
}

TEST(RecogniserText, CutAfterCharactersCountsGraphemeClusters) {
    const std::string flag = "\U0001F1EB\U0001F1F7";  // one character, eight bytes
    auto cut = RecogniserText::cutAfterCharacters("abcd", 4);
    EXPECT_EQ(cut.kept, "abcd");
    EXPECT_EQ(cut.cutCount, 0u);
    const std::string flags = flag + flag;
    const std::string longer = flags + "x";
    // Keeps both flags, sixteen bytes, and reports one character cut, the "x". Counting code
    // points instead would stop after the first flag.
    cut = RecogniserText::cutAfterCharacters(longer, 2);
    EXPECT_EQ(cut.kept, flags);
    EXPECT_EQ(cut.cutCount, 1u);
    cut = RecogniserText::cutAfterCharacters(flags, 2);
    EXPECT_EQ(cut.cutCount, 0u);
    cut = RecogniserText::cutAfterCharacters("abc", 0);
    EXPECT_EQ(cut.kept, "");
    EXPECT_EQ(cut.cutCount, 3u);
}

}  // namespace
}  // namespace lumenvale
