/*
 * Compares two texts word by word: each is normalised to a list of words, and the longest common
 * subsequence of the two lists gives the words kept. What is left of each list counts as dropped
 * or added, so a replaced word counts once on either side. Nothing is kept between calls.
 */
#include "Core/Caption/CorrectionDiff.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace lumenvale {
namespace {

bool isLetterOrNumber(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }

// Keeps whole user-perceived characters whose base is a letter or number, so an accent stays with its letter.
std::string lettersAndNumbers(const icu::UnicodeString& piece, icu::BreakIterator& characters) {
    icu::UnicodeString kept;
    characters.setText(piece);
    int32_t start = characters.first();
    for (int32_t end = characters.next(); end != icu::BreakIterator::DONE; start = end, end = characters.next()) {
        // Only the first code point of a character decides, read whole even when it is a surrogate
        // pair; "don't" becomes "dont".
        if (isLetterOrNumber(piece.char32At(start))) kept.append(piece, start, end - start);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

}  // namespace

namespace CorrectionDiff {

std::vector<std::string> normalizedWords(std::string_view text) {
    icu::UnicodeString lowered = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    // The root locale keeps the result the same whatever the user's language settings are.
    lowered.toLower(icu::Locale::getRoot());

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a character iterator the list is empty, the same result as for a blank text.
    if (U_FAILURE(status)) return {};

    std::vector<std::string> words;
    int32_t pieceStart = 0;
    const int32_t length = lowered.length();
    // Runs one step past the end so that the last word, which no space follows, is taken too;
    // spaces in a row give empty pieces, which are passed over.
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && lowered.charAt(i) != u' ') continue;
        if (i > pieceStart) {
            std::string word = lettersAndNumbers(icu::UnicodeString(lowered, pieceStart, i - pieceStart), *characters);
            if (!word.empty()) words.push_back(std::move(word));
        }
        pieceStart = i + 1;
    }
    return words;
}

WordCounts wordCounts(std::string_view shown, std::string_view final) {
    const std::vector<std::string> a = normalizedWords(shown);
    const std::vector<std::string> b = normalizedWords(final);
    // Rows run over the longer list so the two kept rows are as short as possible.
    const bool shownIsLonger = a.size() >= b.size();
    const std::vector<std::string>& rows = shownIsLonger ? a : b;
    const std::vector<std::string>& columns = shownIsLonger ? b : a;

    std::vector<int> previous(columns.size() + 1, 0);
    std::vector<int> current(columns.size() + 1, 0);
    for (size_t i = 1; i <= rows.size(); ++i) {
        current[0] = 0;
        for (size_t j = 1; j <= columns.size(); ++j) {
            current[j] = rows[i - 1] == columns[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
        }
        std::swap(previous, current);
    }
    // The swap has left the last finished row in previous. Shown "the cat sat" and final "the cat
    // sat down" share 3 words: 0 dropped, 1 added.
    const int common = previous[columns.size()];
    return WordCounts{static_cast<int>(a.size()) - common, static_cast<int>(b.size()) - common, common};
}

}  // namespace CorrectionDiff

}  // namespace lumenvale
