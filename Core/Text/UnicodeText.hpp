#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale {

// The Unicode questions the caption module asks about recognised text, answered by ICU. A "character" is a
// user-perceived character (extended grapheme cluster); two characters are the same when their NFC forms are.
// ASCII text takes a fast path that gives the same answers without calling ICU.
namespace UnicodeText {

struct Character {
    std::string_view text;   // the cluster's bytes, a view into the text that was split
    char32_t scalar = 0;     // the single scalar of the cluster's NFC form; 0 when NFC has several
    bool whiteSpace = false; // every scalar of the cluster has the White_Space property
};

// The characters of UTF-8 text, in order. Ill-formed bytes are kept in the views and read as U+FFFD.
std::vector<Character> characters(std::string_view text);

// Number of characters of the text.
std::size_t characterCount(std::string_view text);

// The text without white-space characters at either end.
std::string_view trimmed(std::string_view text);

// Every scalar of the cluster is a letter or a mark (general categories L and M).
bool isLetterOrMark(std::string_view character);

// When the text begins with the prefix's characters (canonically equal one by one), the number of bytes of the
// text they cover; none otherwise. A prefix that ends inside one of the text's characters does not match.
std::optional<std::size_t> prefixLength(std::string_view text, std::string_view prefix);

// The maximal runs of scalars in the general categories L, M and N (letters, marks, numbers), in order; every
// other scalar separates runs. Ill-formed bytes read as U+FFFD and separate too.
std::vector<std::string_view> alphanumericRuns(std::string_view text);

// Full Unicode lower-casing, language-neutral.
std::string lowercased(std::string_view text);

// Canonical composition (NFC); equal results mean canonically equivalent texts.
std::string nfc(std::string_view text);

bool isAscii(std::string_view text);

// Some character's first scalar has the Alphabetic property.
bool hasLetter(std::string_view text);

// The bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view text);

}  // namespace UnicodeText

}  // namespace lumenvale
