/*
 * Cuts text into sentences, or into clauses on request, and breaks up a long remainder that has no
 * usable mark. pieces() walks the characters once, closing a piece at each mark that passes its
 * tests, then hands what is left to a word-based or a character-based splitter. segment() builds
 * on it by holding back the last piece as the live one. The functions share no changing state, so
 * each result depends on the arguments alone.
 */
#include "Core/Caption/SentenceSegmenter.hpp"

#include <algorithm>
#include <unordered_set>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::SentenceSegmenter {

namespace {

using UnicodeText::Character;

// Lower-case forms without their final period; a full stop after one of these does not end a sentence.
const std::unordered_set<std::string_view>& commonAbbreviations() {
    // The views point at string literals, which live as long as the program. Entries must be lower
    // case, because the lookup uses a lower-cased word.
    static const std::unordered_set<std::string_view> abbreviations = {
        "mr",  "mrs",  "ms",  "dr",  "prof", "sr",   "jr",  "st",                        // titles and names
        "vs",  "etc",  "e.g", "i.e", "no",   "fig",  "eq",  "dept",                      // Latin and reference
        "inc", "ltd",  "co",  "corp", "u.s", "u.k",                                      // companies and places
        "a.m", "p.m",  "ph.d", "m.d",                                                    // times and degrees
        "jan", "feb",  "mar", "apr", "jun",  "jul",  "aug", "sep", "sept", "oct", "nov", "dec",
        "mon", "tue",  "tues", "wed", "thu", "thur", "thurs", "fri", "sat", "sun",
    };
    return abbreviations;
}

// Stripped from both ends of a word before the abbreviation test.
bool isAbbreviationTrim(char32_t scalar) {
    switch (scalar) {
        case U'"': case U'\'': case U'\u201D': case U'\u2019': case U')': case U']': case U'}':
            return true;
        default:
            return false;
    }
}

bool isIdeograph(char32_t scalar) {
    // Kana and Hangul lie outside these two ranges, so text written in them alone is counted in
    // words.
    return (scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0x3400 && scalar <= 0x4DBF);
}

// Joins first..last-1 by pointer, without copying. This needs the characters to be consecutive
// views into one buffer, and the result is valid only while that buffer lives.
std::string_view span(const std::vector<Character>& chars, std::size_t first, std::size_t last) {
    if (first >= last) return {};
    const char* begin = chars[first].text.data();
    const char* end = chars[last - 1].text.data() + chars[last - 1].text.size();
    return {begin, static_cast<std::size_t>(end - begin)};
}

// The characters first..last-1 without white space at either end, as text.
std::string trimmedSpan(const std::vector<Character>& chars, std::size_t first, std::size_t last) {
    while (first < last && chars[first].whiteSpace) ++first;
    while (last > first && chars[last - 1].whiteSpace) --last;
    return std::string(span(chars, first, last));
}

// Counts units of a growing piece one character at a time.
struct UnitCounter {
    int words = 0;
    int characters = 0;
    bool inWord = false;

    // White space ends the current word and adds nothing itself: "ab c" gives two words and three
    // characters.
    void add(const Character& character) {
        if (character.whiteSpace) {
            inWord = false;
            return;
        }
        ++characters;
        if (!inWord) ++words;
        inWord = true;
    }
    int units(bool characterUnits) const { return characterUnits ? characters : words; }
};

// Looks at the last word of the piece, strips quotes and closing brackets from it, and reports
// whether its final period belongs to an abbreviation. The word must still end in a period after
// stripping; a piece of white space alone is not protected.
bool isProtectedAbbreviation(const std::vector<Character>& chars, std::size_t pieceFirst, std::size_t pieceLast) {
    std::size_t end = pieceLast;
    while (end > pieceFirst && chars[end - 1].whiteSpace) --end;
    if (end == pieceFirst) return false;
    std::size_t begin = end;
    while (begin > pieceFirst && !chars[begin - 1].whiteSpace) --begin;

    while (begin < end && isAbbreviationTrim(chars[begin].scalar)) ++begin;
    while (end > begin && isAbbreviationTrim(chars[end - 1].scalar)) --end;
    if (begin == end || chars[end - 1].scalar != U'.') return false;

    // Just the last period is left out, so "U.S." is looked up as "u.s".
    const std::string stem = UnicodeText::lowercased(span(chars, begin, end - 1));
    if (commonAbbreviations().contains(stem)) return true;

    const std::vector<Character> stemChars = UnicodeText::characters(stem);
    const bool dotted = std::any_of(stemChars.begin(), stemChars.end(), [](const Character& c) { return c.scalar == U'.'; });
    // Catches dotted forms that are not in the list: at least two non-empty parts, none longer
    // than three characters. "D.C." has parts of one and one and is protected. "example.com." has
    // a part of seven and is not, and "wait..." has a single part, so it still ends its sentence.
    if (dotted) {
        int parts = 0;
        int partLength = 0;
        bool shortParts = true;
        for (const Character& character : stemChars) {
            if (character.scalar == U'.') {
                if (partLength > 0) ++parts;
                partLength = 0;
            } else if (++partLength > 3) {
                shortParts = false;
            }
        }
        if (partLength > 0) ++parts;
        if (parts >= 2 && shortParts) return true;
    }
    // A lone letter is an initial ("J. Smith"), but the capital "I" is the pronoun far more often than an
    // initial, and a recogniser writes "It was I." where the sentence ends.
    if (stemChars.size() == 1 && end - begin == 2 && chars[begin].scalar == U'I') return false;
    return stemChars.size() == 1 && UnicodeText::isLetterOrMark(stemChars.front().text);
}

// Cuts an overlong remainder into chunks of W words; the rest keeps between 9 and W + 8 words.
void appendWordLongTail(const std::vector<Character>& chars, std::size_t first, std::size_t last, int cap,
                        std::vector<std::string>& result) {
    std::vector<std::string_view> words;
    std::size_t index = first;
    while (index < last) {
        while (index < last && chars[index].whiteSpace) ++index;
        const std::size_t wordStart = index;
        while (index < last && !chars[index].whiteSpace) ++index;
        if (index > wordStart) words.push_back(span(chars, wordStart, index));
    }
    const auto limit = static_cast<std::size_t>(cap) + minTailWordsAfterLongSplit;
    // A short remainder keeps its own spacing, whereas the chunks below are rebuilt with single
    // spaces between words.
    if (words.size() <= limit) {
        result.push_back(trimmedSpan(chars, first, last));
        return;
    }
    auto join = [](auto begin, auto end) {
        std::string joined;
        for (auto word = begin; word != end; ++word) {
            if (!joined.empty()) joined += ' ';
            joined += *word;
        }
        return joined;
    };
    std::size_t start = 0;
    // Cutting only while more than the limit remains prevents a tiny last chunk. With a cap of 28
    // and the minimum of 8, 36 words stay whole, 37 become 28 and 9, and 70 become 28, 28 and 14.
    while (words.size() - start > limit) {
        result.push_back(join(words.begin() + static_cast<std::ptrdiff_t>(start),
                              words.begin() + static_cast<std::ptrdiff_t>(start) + cap));
        start += static_cast<std::size_t>(cap);
    }
    if (start < words.size()) result.push_back(join(words.begin() + static_cast<std::ptrdiff_t>(start), words.end()));
}

// Cuts an overlong remainder after every W counted characters while at least 13 stay; spacing is kept.
void appendCharacterLongTail(const std::vector<Character>& chars, std::size_t first, std::size_t last, int cap,
                             std::vector<std::string>& result) {
    const auto total = std::count_if(chars.begin() + static_cast<std::ptrdiff_t>(first),
                                     chars.begin() + static_cast<std::ptrdiff_t>(last),
                                     [](const Character& c) { return !c.whiteSpace; });
    // White space is left out of the total, matching the counting in the loop below.
    if (total <= static_cast<long>(cap) + minTailCharactersAfterLongSplit) {
        result.push_back(trimmedSpan(chars, first, last));
        return;
    }
    std::size_t chunkStart = first;
    int inChunk = 0;
    long counted = 0;
    for (std::size_t index = first; index < last; ++index) {
        if (chars[index].whiteSpace) continue;
        ++inChunk;
        ++counted;
        // If too few characters would remain, the cut is skipped and inChunk grows past the cap,
        // so it cannot match again and the rest stays in one chunk. With a cap of 20 and 33
        // counted characters, the cut after 20 leaves 13; with 32 no cut is made.
        if (inChunk == cap && total - counted > minTailCharactersAfterLongSplit) {
            std::string chunk = trimmedSpan(chars, chunkStart, index + 1);
            if (!chunk.empty()) result.push_back(std::move(chunk));
            chunkStart = index + 1;
            inChunk = 0;
        }
    }
    std::string rest = trimmedSpan(chars, chunkStart, last);
    if (!rest.empty()) result.push_back(std::move(rest));
}

}  // namespace

bool isSentenceMark(char32_t scalar) {
    switch (scalar) {
        case U'.': case U'?': case U'!': case U'\u3002': case U'\uFF1F': case U'\uFF01':
            return true;
        default:
            return false;
    }
}

bool isClauseMark(char32_t scalar) {
    switch (scalar) {
        case U',': case U';': case U'\uFF0C': case U'\uFF1B':
            return true;
        default:
            return false;
    }
}

// These marks end a piece even with no space after them, as Chinese text is written without spaces
// between sentences.
bool isCJKBoundaryPunctuation(char32_t scalar) {
    switch (scalar) {
        case U'\u3002': case U'\uFF1F': case U'\uFF01': case U'\uFF0C': case U'\uFF1B':
            return true;
        default:
            return false;
    }
}

bool isClosingPunctuation(char32_t scalar) {
    switch (scalar) {
        case U'"': case U'\'': case U'\u201D': case U'\u2019': case U')': case U']': case U'}':
        case U'\uFF09': case U'\u3011': case U'\u300D': case U'\u300F':
            return true;
        default:
            return false;
    }
}

// Returns the trimmed pieces in text order, or none for empty or blank text. A piece that ends at
// a mark is kept whole whatever its length; the word limit applies just to the remainder after the
// last cut.
std::vector<std::string> pieces(std::string_view text, bool clauseLevel, int maxUnpunctuatedWords,
                                BoundaryUnit boundaryUnit) {
    std::vector<std::string> result;
    const std::vector<Character> chars = UnicodeText::characters(text);
    std::size_t first = 0;
    std::size_t last = chars.size();
    while (first < last && chars[first].whiteSpace) ++first;
    while (last > first && chars[last - 1].whiteSpace) --last;
    if (first == last) return result;

    // Asking for character units is not enough: the text must also hold an ideograph, otherwise
    // the limit counts words.
    const bool characterUnits = boundaryUnit == BoundaryUnit::characters && containsCJK(span(chars, first, last));
    // A cap of zero would leave the splitters without progress, so anything below one is raised to
    // one.
    const int cap = std::max(1, maxUnpunctuatedWords);

    std::size_t pieceStart = first;
    UnitCounter counter;
    for (std::size_t index = first; index < last; ++index) {
        counter.add(chars[index]);
        // Taken before the closers are absorbed, so the tests below judge the mark itself and not
        // a quote that follows it.
        const char32_t mark = chars[index].scalar;
        const bool sentenceMark = isSentenceMark(mark);
        const bool clauseMark = clauseLevel && isClauseMark(mark);
        if (!sentenceMark && !clauseMark) continue;

        // Closing quotes and brackets stay with the sentence they end. The index moves past them
        // even when no cut follows, so they are counted once.
        while (index + 1 < last && isClosingPunctuation(chars[index + 1].scalar)) {
            ++index;
            counter.add(chars[index]);
        }
        // «3.14», «1,000», «U.S» and «e.g.» stay whole: a Latin mark ends a piece only before white space.
        if (index + 1 < last && !isCJKBoundaryPunctuation(mark) && !chars[index + 1].whiteSpace) continue;
        // A refused cut loses nothing: the piece keeps growing to the next accepted mark, or its
        // text ends up in the remainder.
        if (mark == U'.' && isProtectedAbbreviation(chars, pieceStart, index + 1)) continue;
        // A clause with too few units is not cut off alone. The counter keeps running, so it joins
        // the following clause and counts towards its length. Sentence marks are exempt from this
        // minimum.
        if (!sentenceMark && counter.units(characterUnits) < minClauseWords) continue;

        std::string piece = trimmedSpan(chars, pieceStart, index + 1);
        if (!piece.empty()) result.push_back(std::move(piece));
        pieceStart = index + 1;
        counter = UnitCounter{};
    }

    // The remainder is whatever follows the last accepted cut; it may still contain marks that
    // were refused above.
    std::size_t restFirst = pieceStart;
    while (restFirst < last && chars[restFirst].whiteSpace) ++restFirst;
    if (restFirst < last) {
        if (characterUnits) {
            appendCharacterLongTail(chars, restFirst, last, cap, result);
        } else {
            appendWordLongTail(chars, restFirst, last, cap, result);
        }
    }
    return result;
}

Segmentation segment(std::string_view text, bool clauseLevel, int maxUnpunctuatedWords, BoundaryUnit boundaryUnit) {
    Segmentation segmentation;
    segmentation.leading = pieces(text, clauseLevel, maxUnpunctuatedWords, boundaryUnit);
    // The last piece is held back even when it ends in a full stop. "One. Two." gives "One." as
    // leading and "Two." as live, so a sentence becomes leading only once another piece follows
    // it. Blank text leaves both empty.
    if (!segmentation.leading.empty()) {
        segmentation.live = std::move(segmentation.leading.back());
        segmentation.leading.pop_back();
    }
    return segmentation;
}

// Unlike pieces(), this takes the unit as given and does not look for ideographs: "hello world"
// counts 10 in characters and 2 in words.
int countUnits(std::string_view text, BoundaryUnit boundaryUnit) {
    UnitCounter counter;
    for (const Character& character : UnicodeText::characters(text)) counter.add(character);
    return counter.units(boundaryUnit == BoundaryUnit::characters);
}

// Scans the bytes directly instead of splitting the text into characters, and stops at the first
// ideograph.
bool containsCJK(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto lead = static_cast<unsigned char>(text[offset]);
        // Every ideograph of the two blocks is a three-byte sequence led by E3–E9.
        if (lead >= 0xE3 && lead <= 0xE9 && offset + 2 < text.size()) {
            const auto second = static_cast<unsigned char>(text[offset + 1]);
            const auto third = static_cast<unsigned char>(text[offset + 2]);
            // Both following bytes must be UTF-8 continuation bytes, of the form 10xxxxxx, before
            // they are combined.
            if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80) {
                // Joins 4, 6 and 6 payload bits: E4 B8 AD gives 0x4000 + 0xE00 + 0x2D = 0x4E2D,
                // which is in range.
                const char32_t scalar = ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
                if (isIdeograph(scalar)) return true;
                offset += 3;
                continue;
            }
        }
        // Any other byte is stepped over singly, so a broken or cut sequence cannot hide an
        // ideograph after it.
        ++offset;
    }
    return false;
}

}  // namespace lumenvale::SentenceSegmenter
