/*
 * Checks the Unicode helpers that split text into user-perceived characters, describe each one,
 * match prefixes, trim, normalise, find words and validate UTF-8. Most expectations rest on the
 * grapheme cluster as the unit, so a base letter with its accent, a flag or CR LF counts once.
 * Ill-formed bytes appear in several tests, since the helpers must give a defined answer for them
 * too.
 */
#include "Core/Text/UnicodeText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale {
namespace {

// Copies each character's text into an owned string, so that a whole split can be compared with
// one list.
std::vector<std::string> texts(const std::vector<UnicodeText::Character>& characters) {
    std::vector<std::string> result;
    for (const auto& character : characters) result.emplace_back(character.text);
    return result;
}

TEST(UnicodeTextTests, SplitsIntoGraphemeClusters) {
    EXPECT_EQ(texts(UnicodeText::characters("ae\u0301\r\n🇺🇸👍🏽好")),
              (std::vector<std::string>{"a", "e\u0301", "\r\n", "🇺🇸", "👍🏽", "好"}));
    EXPECT_TRUE(UnicodeText::characters("").empty());
    // Five: "G", "o", the full stop with its accent, the space and the flag. The accent attaches
    // to punctuation as it would to a letter.
    EXPECT_EQ(UnicodeText::characterCount("Go.\u0301 🇬🇧"), 5u);
}

// The scalar is the single code point a character composes to, or 0 when NFC leaves more than one;
// callers can thus compare punctuation without matching an accented "?".
TEST(UnicodeTextTests, DescribesCanonicalScalarAndWhiteSpace) {
    const auto characters = UnicodeText::characters("\u037E\u3000\r\n?\u0301 \u00A0x");
    // The later checks index up to 6, so a wrong count has to stop the test here.
    ASSERT_EQ(characters.size(), 7u);
    EXPECT_EQ(characters[0].scalar, U';');  // the Greek question mark is canonically a semicolon
    EXPECT_TRUE(characters[1].whiteSpace);
    EXPECT_TRUE(characters[2].whiteSpace);
    EXPECT_EQ(characters[3].scalar, 0u);    // NFC keeps two scalars: no single one to compare
    EXPECT_FALSE(characters[3].whiteSpace);
    EXPECT_TRUE(characters[4].whiteSpace);
    EXPECT_TRUE(characters[5].whiteSpace);  // no-break space
    EXPECT_FALSE(characters[6].whiteSpace);
}

// The result is a byte length in the text, not in the prefix. For "café" written with U+00E9 it is
// 5, though the decomposed prefix has 6 bytes. An empty prefix matches with 0, which differs from
// nullopt for no match.
TEST(UnicodeTextTests, PrefixLengthMatchesWholeCharacters) {
    struct Case {
        std::string text;
        std::string prefix;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"Hello there, friend", "Hello there,", 12},
        {"Hello", "", 0},
        {"Hello", "Help", std::nullopt},
        {"Hi", "Hi there", std::nullopt},
        {"cafe\u0301 noir", "cafe", std::nullopt},          // ends inside the accented character
        {"caf\u00E9 noir", "cafe\u0301", 5},                 // canonically equal, different bytes
        {"a\r\nb", "a\r", std::nullopt},                    // CR LF is one character
        {"我们走了，好", "我们走了，", 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnicodeText::prefixLength(c.text, c.prefix), c.expected) << c.text << " / " << c.prefix;
    }
}

// Guards against the ASCII and the general splitting drifting apart: the same text is split alone
// and again behind a non-ASCII character, and the results must agree one place further on.
TEST(UnicodeTextTests, AsciiCharactersMatchTheGeneralPath) {
    // Holds CR LF as a pair as well as a lone CR at the very end, where there is no next byte to
    // look at.
    const std::string ascii = "Go.\r\n\tx \r";
    const auto fast = UnicodeText::characters(ascii);
    const std::string mixed = "\u00E9" + ascii;  // one non-ASCII character first
    const auto general = UnicodeText::characters(mixed);
    ASSERT_EQ(fast.size() + 1, general.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(fast[i].text, general[i + 1].text) << i;
        EXPECT_EQ(fast[i].scalar, general[i + 1].scalar) << i;
        EXPECT_EQ(fast[i].whiteSpace, general[i + 1].whiteSpace) << i;
    }
}

TEST(UnicodeTextTests, KeepsIllFormedBytes) {
    // Three kinds of damage: a byte that never occurs in UTF-8, a lead byte followed by a space,
    // and a three-byte sequence that ends after two.
    const std::string text = "a\xFF\xC3 b\xE4\xBD";
    std::string rejoined;
    for (const auto& character : UnicodeText::characters(text)) rejoined += character.text;
    // Joining the pieces must give back the input byte for byte, with nothing dropped or replaced.
    EXPECT_EQ(rejoined, text);
}

TEST(UnicodeTextTests, TrimsLowerCasesAndComposes) {
    EXPECT_EQ(UnicodeText::trimmed("\u3000 \n好 a\u00A0"), "好 a");
    EXPECT_EQ(UnicodeText::trimmed(" \t "), "");
    EXPECT_EQ(UnicodeText::lowercased("ÀB Σ"), "àb σ");
    EXPECT_EQ(UnicodeText::nfc("e\u0301"), "\u00E9");
    EXPECT_TRUE(UnicodeText::isLetterOrMark("e\u0301"));
    EXPECT_TRUE(UnicodeText::isLetterOrMark("好"));
    EXPECT_FALSE(UnicodeText::isLetterOrMark("1"));
    EXPECT_FALSE(UnicodeText::isLetterOrMark(""));
}

// A run holds letters, marks and numbers; everything else separates and yields no empty pieces.
// "3.5" therefore gives "3" and "5".
TEST(UnicodeTextTests, AlphanumericRunsSplitOnEveryOtherScalar) {
    struct Case {
        std::string text;
        std::vector<std::string_view> expected;
    };
    // The literal "a\xFF" "b" is split in two because a hex escape would otherwise take the b as a
    // further digit.
    const std::vector<Case> cases = {
        {"Hello, World!", {"Hello", "World"}},
        {"  it's 3.5\tkm ", {"it", "s", "3", "5", "km"}},
        {"cafe\u0301 na\u00EFve", {"cafe\u0301", "na\u00EFve"}},  // a combining mark stays in its word
        {"我们走了，好的。", {"我们走了", "好的"}},
        {"²½ Ⅻ", {"²½", "Ⅻ"}},                                // other numbers and letter numbers are N
        {"a\xFF" "b", {"a", "b"}},                               // an ill-formed byte separates
        {"?!  …", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(UnicodeText::alphanumericRuns(c.text), c.expected) << c.text;
}

// U+0345 counts as a letter when it stands alone, but after "9" it belongs to the digit's
// character, whose first scalar decides.
TEST(UnicodeTextTests, HasLetterLooksAtTheFirstScalarOfEachCharacter) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},          {"12 34!", false},       {"ab", true},          {"1a", true},
        {"中", true},         {"é", true},             {"9\u0345", false},  // an alphabetic mark, but inside a digit's character
        {"\u0345", true},     {"\u2460\u2461", false},  {"\xff\xfe", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(UnicodeText::hasLetter(text), expected) << text;
}

TEST(UnicodeTextTests, RecognisesWellFormedUtf8) {
    EXPECT_TRUE(UnicodeText::isValidUtf8(""));
    EXPECT_TRUE(UnicodeText::isValidUtf8("plain ascii"));
    EXPECT_TRUE(UnicodeText::isValidUtf8("中文 é 😀"));
    EXPECT_FALSE(UnicodeText::isValidUtf8("bad\xff"));
    EXPECT_FALSE(UnicodeText::isValidUtf8("\xe4\xb8"));          // cut short
    EXPECT_FALSE(UnicodeText::isValidUtf8("\xed\xa0\x80"));      // a surrogate
}

}  // namespace
}  // namespace lumenvale
