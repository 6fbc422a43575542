#pragma once
#include <functional>
#include <string_view>

namespace lumenvale {

// Picks a flag for Traditional Chinese that this computer can actually draw.
namespace EmojiFlagSupport {

inline constexpr std::string_view taiwanFlag = "\U0001F1F9\U0001F1FC";
inline constexpr std::string_view hongKongFlag = "\U0001F1ED\U0001F1F0";

// Answers whether a text draws as exactly one real glyph (never the missing-glyph box) in the default font.
using GlyphProbe = std::function<bool(std::string_view text)>;

// Font-free stand-in used until a font-backed probe is installed: true when the text is exactly one grapheme
// cluster made only of assigned code points. It cannot see a font that lacks the glyph.
bool singleGraphemeProbe(std::string_view text);

// Installs the probe behind rendersAsSingleEmojiGlyph. The application installs its font-backed probe at start-up,
// before anything reads traditionalChineseFlag(); an empty function restores the font-free stand-in.
void setGlyphProbe(GlyphProbe probe);

// True when the text draws as exactly one real glyph; counts glyphs, so one letter is true as well.
bool rendersAsSingleEmojiGlyph(std::string_view text);

std::string_view resolveTraditionalChineseFlag(bool taiwanFlagRenders);

// Decided on first use by the installed probe (safe from any thread), then fixed for the life of the process.
std::string_view traditionalChineseFlag();

}  // namespace EmojiFlagSupport

}  // namespace lumenvale
