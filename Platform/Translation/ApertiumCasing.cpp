/*
 * Lower-cases a lone leading capital inside a sentence when the word does not occur in the source
 * as it stands. asWritten gathers the alphanumeric runs of the source, then walks the translation
 * word by word. A flag saying whether the next word opens a sentence decides if withLowerInitial
 * may be asked for a changed form, and endsSentence sets that flag for the word after. White space
 * is copied through, so line breaks and spacing stay as they were.
 */
#include "Platform/Translation/ApertiumCasing.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::ApertiumCasing {

namespace {

bool isCasingLetter(UChar32 scalar) { return u_isUAlphabetic(scalar) != 0; }

// Ends a sentence: a full stop, question or exclamation mark or an ellipsis before any closing marks.
bool endsSentence(std::string_view word) {
    static constexpr std::string_view closers[] = {"\"", "'", ")", "]", "\u201D", "\u2019", "\u00BB"};
    // Closing marks nest in any order, so passes repeat until one strips nothing: end.") loses the
    // bracket in the first pass and the quote in the second, which bares the full stop.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const auto closer : closers) {
            if (word.ends_with(closer)) {
                word.remove_suffix(closer.size());
                stripped = true;
            }
        }
    }
    return word.ends_with('.') || word.ends_with('?') || word.ends_with('!') || word.ends_with("\u2026");
}

// The word with its first letter lower-cased, when that letter is a capital and no other letter of the word is.
std::optional<std::string> withLowerInitial(std::string_view word) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(word.data());
    const auto length = static_cast<std::int32_t>(word.size());
    std::int32_t offset = 0;
    std::int32_t initialStart = -1, initialEnd = -1;
    UChar32 initial = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 scalar;
        U8_NEXT(bytes, offset, length, scalar);
        // U8_NEXT gives a negative value for ill-formed bytes; they are passed over here and reach
        // the result unchanged.
        if (scalar < 0 || !isCasingLetter(scalar)) continue;
        if (initialStart < 0) {
            // Only the first letter can be the initial, so "iPhone" ends the search at its "i" and
            // is left alone.
            if (!u_isupper(scalar)) return std::nullopt;
            initialStart = start;
            initialEnd = offset;
            initial = scalar;
        } else if (u_isupper(scalar)) {
            return std::nullopt;
        }
    }
    if (initialStart < 0) return std::nullopt;
    // The word is rebuilt around the letter rather than edited in place, since a lower-case form
    // may take a different number of bytes. Anything before the letter, such as an opening
    // bracket, is kept.
    std::string result(word.substr(0, static_cast<std::size_t>(initialStart)));
    char encoded[U8_MAX_LENGTH];
    std::int32_t used = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(encoded), used, U8_MAX_LENGTH, u_tolower(initial), error);
    if (error) return std::nullopt;
    result.append(encoded, static_cast<std::size_t>(used));
    result.append(word.substr(static_cast<std::size_t>(initialEnd)));
    return result;
}

}  // namespace

std::string asWritten(std::string_view source, std::string_view translation) {
    const auto sourceWords = UnicodeText::alphanumericRuns(source);
    const auto inSource = [&](std::string_view word) {
        const auto runs = UnicodeText::alphanumericRuns(word);
        // Each run of the word must equal a source run; one that is absent makes the whole word a
        // candidate for lowering.
        return !runs.empty() && std::all_of(runs.begin(), runs.end(), [&](std::string_view run) {
            return std::find(sourceWords.begin(), sourceWords.end(), run) != sourceWords.end();
        });
    };
    std::string result;
    result.reserve(translation.size());
    bool opensSentence = true;
    std::size_t position = 0;
    while (position < translation.size()) {
        const std::size_t wordEnd = std::min(translation.find_first_of(" \n\t", position), translation.size());
        const std::string_view word = translation.substr(position, wordEnd - position);
        std::optional<std::string> lowered;
        if (!opensSentence && !inSource(word)) lowered = withLowerInitial(word);
        result += lowered ? std::string_view(*lowered) : word;
        // A word with neither a letter nor a sentence end leaves the flag alone: in "Hola. -
        // Estudio" the dash does not use up the opening, so "Estudio" keeps its capital.
        if (UnicodeText::hasLetter(word) || endsSentence(word)) opensSentence = endsSentence(word);
        const std::size_t next = std::min(translation.find_first_not_of(" \n\t", wordEnd), translation.size());
        result.append(translation.substr(wordEnd, next - wordEnd));
        position = next;
    }
    return result;
}

}  // namespace lumenvale::ApertiumCasing
