/*
 * Splits UTF-8 text into grapheme clusters and answers questions about characters and scalars. For
 * non-ASCII text, characters walks the clusters with forEachCluster and passes each to describe,
 * whose white-space flag trimmed relies on. Functions that need no clusters, such as
 * alphanumericRuns and isValidUtf8, decode scalars directly. Returned views point into the
 * caller's text, which must outlive them. Offsets go to ICU as int32_t, so a non-ASCII text must
 * stay below 2 GiB.
 */
#include "Core/Text/UnicodeText.hpp"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace lumenvale::UnicodeText {

namespace {

bool isAsciiByte(unsigned char byte) { return byte < 0x80; }

// Tab, line feed, vertical tab, form feed, carriage return and space are the White_Space
// characters below 0x80.
bool isAsciiWhiteSpace(unsigned char byte) { return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20; }

const icu::Normalizer2& nfcNormalizer() {
    // ICU owns this shared instance, so it is held by a plain pointer and must not be deleted.
    static const icu::Normalizer2* normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status) || instance == nullptr) std::abort();  // ICU data missing: nothing can work
        return instance;
    }();
    return *normalizer;
}

// Creating a break iterator loads rules; each thread keeps one and points it at new text per call.
icu::BreakIterator& characterBreaks() {
    // A break iterator carries its text and position as state, so threads cannot share one.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !created) std::abort();
        return created;
    }();
    return *iterator;
}

// Decodes the text scalar by scalar until visit returns false. An ill-formed sequence arrives as
// U+FFFD, and U8_NEXT moves past it, so the loop still ends.
template <class Visit>
void forEachScalar(std::string_view text, Visit&& visit) {
    int32_t offset = 0;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (offset < length) {
        UChar32 scalar;
        U8_NEXT(bytes, offset, length, scalar);
        if (scalar < 0) scalar = 0xFFFD;
        if (!visit(static_cast<char32_t>(scalar))) return;
    }
}

// Stops at the first scalar that fails. An empty text gives true, so a caller that wants false
// must test for it first.
template <class Predicate>
bool allScalars(std::string_view text, Predicate&& predicate) {
    bool all = true;
    forEachScalar(text, [&](char32_t scalar) {
        all = predicate(scalar);
        return all;
    });
    return all;
}

// Tries the cheap answers first: a single ASCII byte, then a lone scalar that composition cannot
// change, and only then a real NFC conversion.
Character describe(std::string_view cluster) {
    Character character{cluster, 0, false};
    if (cluster.size() == 1 && isAsciiByte(static_cast<unsigned char>(cluster[0]))) {
        character.scalar = static_cast<unsigned char>(cluster[0]);
        character.whiteSpace = isAsciiWhiteSpace(static_cast<unsigned char>(cluster[0]));
        return character;
    }
    // A space that carries a combining mark does not count as white space, because the mark fails
    // the test.
    character.whiteSpace = allScalars(cluster, [](char32_t scalar) { return u_isUWhiteSpace(static_cast<UChar32>(scalar)); });

    char32_t first = 0;
    int scalars = 0;
    forEachScalar(cluster, [&](char32_t scalar) {
        if (scalars++ == 0) first = scalar;
        // Stopping at the second scalar is enough, since only "exactly one" or "more than one"
        // matters.
        return scalars < 2;
    });
    // An inert scalar is unchanged by NFC and does not combine with its neighbours, so no composed
    // string has to be built.
    if (scalars == 1 && nfcNormalizer().isInert(static_cast<UChar32>(first))) {
        character.scalar = first;
        return character;
    }
    // "e" followed by U+0301 composes to U+00E9, which becomes the scalar. A flag made of two
    // regional indicators stays two scalars and gets 0.
    const std::string composed = nfc(cluster);
    scalars = 0;
    forEachScalar(composed, [&](char32_t scalar) {
        if (scalars++ == 0) first = scalar;
        return scalars < 2;
    });
    character.scalar = scalars == 1 ? first : 0;
    return character;
}

// Calls visit(cluster) for every extended grapheme cluster. Between two ASCII bytes the only cluster that spans
// them is CR LF, so ICU is asked only where a non-ASCII byte is next.
template <class Visit>
void forEachCluster(std::string_view text, Visit&& visit) {
    const std::size_t size = text.size();
    UText utext = UTEXT_INITIALIZER;
    bool icuReady = false;
    std::size_t offset = 0;
    while (offset < size) {
        const auto byte = static_cast<unsigned char>(text[offset]);
        std::size_t next = 0;
        // The offset is a cluster start on each pass. An ASCII letter before a non-ASCII byte goes
        // to ICU, as that byte may begin a combining mark that belongs to the letter.
        if (isAsciiByte(byte) && (offset + 1 == size || isAsciiByte(static_cast<unsigned char>(text[offset + 1])))) {
            next = (byte == '\r' && offset + 1 < size && text[offset + 1] == '\n') ? offset + 2 : offset + 1;
        } else {
            icu::BreakIterator& breaks = characterBreaks();
            // The text is opened at most once per call and as a whole, so the boundaries ICU
            // reports are byte offsets into it.
            if (!icuReady) {
                UErrorCode status = U_ZERO_ERROR;
                utext_openUTF8(&utext, text.data(), static_cast<int64_t>(size), &status);
                breaks.setText(&utext, status);
                if (U_FAILURE(status)) std::abort();
                icuReady = true;
            }
            const int32_t boundary = breaks.following(static_cast<int32_t>(offset));
            // The next offset must lie beyond the current one or the loop would not end. Without a
            // usable boundary the rest of the text becomes one cluster.
            next = boundary == icu::BreakIterator::DONE || static_cast<std::size_t>(boundary) <= offset
                       ? size
                       : static_cast<std::size_t>(boundary);
        }
        // visit must not start another cluster walk over non-ASCII text: it would point this
        // thread's iterator at the other text while icuReady still holds here.
        visit(text.substr(offset, next - offset));
        offset = next;
    }
    if (icuReady) utext_close(&utext);
}

}  // namespace

std::vector<Character> characters(std::string_view text) {
    std::vector<Character> result;
    if (isAscii(text)) {
        // Every ASCII byte is its own character except CR LF, which is one white-space character of two scalars.
        const std::size_t size = text.size();
        // The byte count is the upper limit. "a\r\nb" has four bytes but fills three entries, and
        // the final resize drops the fourth.
        result.resize(size);
        std::size_t count = 0;
        for (std::size_t offset = 0; offset < size; ++offset) {
            const auto byte = static_cast<unsigned char>(text[offset]);
            if (byte == '\r' && offset + 1 < size && text[offset + 1] == '\n') {
                result[count++] = Character{std::string_view(text.data() + offset, 2), 0, true};
                ++offset;
            } else {
                result[count++] = Character{std::string_view(text.data() + offset, 1), byte, isAsciiWhiteSpace(byte)};
            }
        }
        result.resize(count);
        return result;
    }
    result.reserve(text.size());
    forEachCluster(text, [&](std::string_view cluster) { result.push_back(describe(cluster)); });
    return result;
}

// Leaves out describe, so it costs less than characters(text).size() and gives the same number.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    forEachCluster(text, [&](std::string_view) { ++count; });
    return count;
}

std::string_view trimmed(std::string_view text) {
    if (isAscii(text)) {
        std::size_t begin = 0;
        std::size_t end = text.size();
        while (begin < end && isAsciiWhiteSpace(static_cast<unsigned char>(text[begin]))) ++begin;
        while (end > begin && isAsciiWhiteSpace(static_cast<unsigned char>(text[end - 1]))) --end;
        return text.substr(begin, end - begin);
    }
    const std::vector<Character> all = characters(text);
    std::size_t first = 0;
    std::size_t last = all.size();
    while (first < last && all[first].whiteSpace) ++first;
    while (last > first && all[last - 1].whiteSpace) --last;
    // When all characters are white space, all[first] would lie past the end.
    if (first == last) return {};
    const std::size_t begin = static_cast<std::size_t>(all[first].text.data() - text.data());
    const std::size_t end = static_cast<std::size_t>(all[last - 1].text.data() - text.data()) + all[last - 1].text.size();
    return text.substr(begin, end - begin);
}

std::optional<std::size_t> prefixLength(std::string_view text, std::string_view prefix) {
    // Needed before the code below, which reads the prefix's last byte or last character.
    if (prefix.empty()) return 0;
    if (isAscii(text) && isAscii(prefix)) {
        if (!text.starts_with(prefix)) return std::nullopt;
        // CR LF is one character, so "\r" alone is not a prefix of "\r\n".
        const bool splitsCrLf = prefix.back() == '\r' && text.size() > prefix.size() && text[prefix.size()] == '\n';
        if (splitsCrLf) return std::nullopt;
        return prefix.size();
    }
    const std::vector<Character> textCharacters = characters(text);
    const std::vector<Character> prefixCharacters = characters(prefix);
    if (prefixCharacters.size() > textCharacters.size()) return std::nullopt;
    for (std::size_t index = 0; index < prefixCharacters.size(); ++index) {
        const std::string_view ours = textCharacters[index].text;
        const std::string_view theirs = prefixCharacters[index].text;
        // Equal bytes spare the two conversions to NFC.
        if (ours != theirs && nfc(ours) != nfc(theirs)) return std::nullopt;
    }
    // The length is measured in the text, not in the prefix: a two-byte U+00E9 matches the
    // three-byte "e" plus U+0301 and gives 2.
    const std::string_view last = textCharacters[prefixCharacters.size() - 1].text;
    return static_cast<std::size_t>(last.data() + last.size() - text.data());
}

bool isLetterOrMark(std::string_view character) {
    // Without this an empty view would pass, as allScalars finds nothing to reject.
    if (character.empty()) return false;
    return allScalars(character, [](char32_t scalar) {
        return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
    });
}

std::vector<std::string_view> alphanumericRuns(std::string_view text) {
    std::vector<std::string_view> runs;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // -1 means that no run is open.
    int32_t runStart = -1;
    int32_t offset = 0;
    while (offset < length) {
        const int32_t scalarStart = offset;
        UChar32 scalar;
        U8_NEXT(bytes, offset, length, scalar);
        const bool alphanumeric =
            scalar >= 0 && (U_GET_GC_MASK(scalar) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        if (alphanumeric && runStart < 0) runStart = scalarStart;
        if (!alphanumeric && runStart >= 0) {
            runs.push_back(text.substr(static_cast<std::size_t>(runStart), static_cast<std::size_t>(scalarStart - runStart)));
            runStart = -1;
        }
    }
    // Closes a run that reaches the end: in "ab-12" the hyphen closes "ab", and "12" is added
    // here.
    if (runStart >= 0) runs.push_back(text.substr(static_cast<std::size_t>(runStart)));
    return runs;
}

std::string lowercased(std::string_view text) {
    if (isAscii(text)) {
        std::string result(text);
        for (char& byte : result) {
            if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
        }
        return result;
    }
    // Lower-casing can change the byte length, so it goes through a UTF-16 string instead of
    // working in place. The root locale keeps Turkish rules for "I" out.
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::string nfc(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    const icu::Normalizer2& normalizer = nfcNormalizer();
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (normalizer.isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
    // ICU calls do nothing when handed a failed status, so a failed check must be cleared before
    // normalising.
    status = U_ZERO_ERROR;
    std::string result;
    icu::StringByteSink<std::string> sink(&result);
    normalizer.normalizeUTF8(0, piece, sink, nullptr, status);
    // On failure the caller gets its bytes back uncomposed, not an empty string.
    if (U_FAILURE(status)) return std::string(text);
    return result;
}

bool isAscii(std::string_view text) {
    for (const char byte : text) {
        if (!isAsciiByte(static_cast<unsigned char>(byte))) return false;
    }
    return true;
}

bool hasLetter(std::string_view text) {
    if (isAscii(text)) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    }
    bool found = false;
    forEachCluster(text, [&](std::string_view cluster) {
        // forEachCluster cannot be stopped early, so the remaining clusters are passed over.
        if (found) return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(cluster.data());
        int32_t offset = 0;
        UChar32 first = 0;
        U8_NEXT(bytes, offset, static_cast<int32_t>(cluster.size()), first);
        found = first >= 0 && u_hasBinaryProperty(first, UCHAR_ALPHABETIC);
    });
    return found;
}

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 scalar = 0;
        U8_NEXT(bytes, offset, length, scalar);
        // Overlong forms, encoded surrogates and truncated sequences all come back negative.
        if (scalar < 0) return false;
    }
    return true;
}

}  // namespace lumenvale::UnicodeText
