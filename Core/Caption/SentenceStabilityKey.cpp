#include "Core/Caption/SentenceStabilityKey.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::SentenceStabilityKey {

namespace {

bool isRemoved(char32_t scalar) {
    switch (scalar) {
        case U'.': case U',': case U'?': case U'!': case U';': case U':': case U'"': case U'\'':
        case U'\u2026': case U'\u2014': case U'-':
        case U'\uFF0C': case U'\u3002': case U'\uFF1F': case U'\uFF01': case U'\uFF1B': case U'\u3001':
            return true;
        default:
            return false;
    }
}

// The white space of a regular expression's "\s": tab, line feed, form feed, carriage return and the Z categories.
// Vertical tab and NEL are not part of it.
bool isRegexSpace(char32_t scalar) {
    if (scalar < 0x80) return scalar == U'\t' || scalar == U'\n' || scalar == U'\f' || scalar == U'\r' || scalar == U' ';
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_Z_MASK) != 0;
}

// The same key for ASCII text, without ICU and without intermediate copies.
std::string normalizeAscii(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    bool pendingBlank = false;
    for (const char byte : text) {
        const auto scalar = static_cast<char32_t>(static_cast<unsigned char>(byte));
        if (isRemoved(scalar)) continue;
        if (isRegexSpace(scalar)) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank && !key.empty()) key += ' ';
        pendingBlank = false;
        key += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
    }
    return key;
}

}  // namespace

std::string normalize(std::string_view text) {
    if (UnicodeText::isAscii(text)) return normalizeAscii(text);
    const std::string lower = UnicodeText::lowercased(text);
    std::string key;
    key.reserve(lower.size());
    bool pendingBlank = false;
    int32_t offset = 0;
    const auto length = static_cast<int32_t>(lower.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(lower.data());
    while (offset < length) {
        const int32_t start = offset;
        UChar32 scalar;
        U8_NEXT(bytes, offset, length, scalar);
        if (scalar >= 0 && isRemoved(static_cast<char32_t>(scalar))) continue;
        if (scalar >= 0 && isRegexSpace(static_cast<char32_t>(scalar))) {
            pendingBlank = true;
            continue;
        }
        // A run of white space becomes one blank; at either end it is trimmed away.
        if (pendingBlank && !key.empty()) key += ' ';
        pendingBlank = false;
        key.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
    }
    return UnicodeText::nfc(key);
}

}  // namespace lumenvale::SentenceStabilityKey
