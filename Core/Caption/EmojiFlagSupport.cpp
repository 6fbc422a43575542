/*
 * Picks one of two flag emoji by asking a replaceable probe whether a text draws as a single
 * glyph. traditionalChineseFlag hands rendersAsSingleEmojiGlyph to one static decision object, and
 * that function asks the installed probe or, when the slot is empty, the ICU grapheme check. The
 * probe slot is shared between threads, so both its writer and its reader take the mutex.
 */
#include "Core/Caption/EmojiFlagSupport.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

#include "Core/Caption/TraditionalChineseFlagDecision.hpp"

namespace lumenvale {
namespace {

std::mutex& probeMutex() {
    static std::mutex mutex;
    return mutex;
}

EmojiFlagSupport::GlyphProbe& installedProbe() {
    static EmojiFlagSupport::GlyphProbe probe;
    return probe;
}

}  // namespace

namespace EmojiFlagSupport {

bool singleGraphemeProbe(std::string_view text) {
    if (text.empty()) return false;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    // fromUTF8 turns malformed bytes into U+FFFD, which no font draws as the intended text.
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        if (c == 0xFFFD || !u_isdefined(c) || u_charType(c) == U_CONTROL_CHAR) return false;
        i += U16_LENGTH(c);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return false;
    characters->setText(unicode);
    characters->first();
    // A flag is two regional indicators of two UTF-16 units each, so the first boundary is 4 and
    // equals the length; "AB" breaks at 1 of 2 and fails.
    return characters->next() == unicode.length();
}

void setGlyphProbe(GlyphProbe probe) {
    std::lock_guard lock(probeMutex());
    installedProbe() = std::move(probe);
}

bool rendersAsSingleEmojiGlyph(std::string_view text) {
    GlyphProbe probe;
    {
        std::lock_guard lock(probeMutex());
        // Copied under the lock but called after it is released, so a probe that itself calls
        // setGlyphProbe does not deadlock.
        probe = installedProbe();
    }
    return probe ? probe(text) : singleGraphemeProbe(text);
}

std::string_view resolveTraditionalChineseFlag(bool taiwanFlagRenders) {
    return taiwanFlagRenders ? taiwanFlag : hongKongFlag;
}

std::string_view traditionalChineseFlag() {
    static TraditionalChineseFlagDecision decision(rendersAsSingleEmojiGlyph);
    return decision.flag();
}

}  // namespace EmojiFlagSupport

}  // namespace lumenvale
