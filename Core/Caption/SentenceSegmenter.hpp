#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Core/Caption/BoundaryUnit.hpp"

namespace lumenvale {

// Cuts recognised text into ordered sentence pieces (or, at clause level, clause pieces). Stateless and
// thread-safe: equal inputs always give equal pieces.
namespace SentenceSegmenter {

// A clause mark ends a piece only when the piece then has at least this many units.
inline constexpr int minClauseWords = 3;
// The default cap of units in an unpunctuated tail before it is cut.
inline constexpr int maxUnpunctuatedWords = 28;
// The cap that character-unit recognisers carry.
inline constexpr int maxUnpunctuatedCharacters = 48;
// A long tail is cut only while more than this many units stay for the rest.
inline constexpr int minTailWordsAfterLongSplit = 8;
inline constexpr int minTailCharactersAfterLongSplit = 12;

// The pieces of the text in order, each trimmed and never empty; the last one is the open tail when the text
// does not end with a mark. `maxUnpunctuatedWords` is the long-tail cap in whichever unit applies (values below 1
// count as 1). Units are characters only when `boundaryUnit` is characters and the text holds an ideograph.
std::vector<std::string> pieces(std::string_view text, bool clauseLevel = false,
                                int maxUnpunctuatedWords = SentenceSegmenter::maxUnpunctuatedWords,
                                BoundaryUnit boundaryUnit = BoundaryUnit::words);

struct Segmentation {
    std::vector<std::string> leading;  // every piece but the last
    std::string live;                  // the last piece, empty when there is none

    friend bool operator==(const Segmentation&, const Segmentation&) = default;
};

// The same pieces split into the complete leading ones and the live last one.
Segmentation segment(std::string_view text, bool clauseLevel = false,
                     int maxUnpunctuatedWords = SentenceSegmenter::maxUnpunctuatedWords,
                     BoundaryUnit boundaryUnit = BoundaryUnit::words);

// Words (maximal runs of non-white-space characters) or non-white-space characters, punctuation included.
int countUnits(std::string_view text, BoundaryUnit boundaryUnit);

// A scalar in U+4E00–U+9FFF or U+3400–U+4DBF.
bool containsCJK(std::string_view text);

// Character classes, asked of a character's canonical scalar (UnicodeText::Character::scalar).
bool isSentenceMark(char32_t scalar);            // . ? ! 。 ？ ！
bool isClauseMark(char32_t scalar);              // , ; ， ；
bool isCJKBoundaryPunctuation(char32_t scalar);  // full-width marks that need no white space after them
bool isClosingPunctuation(char32_t scalar);      // quotes and brackets that stay with the piece they close

}  // namespace SentenceSegmenter

}  // namespace lumenvale
