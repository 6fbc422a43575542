#pragma once
#include <string_view>

namespace lumenvale {

// The font-backed glyph probe: true when the text shapes into exactly one glyph that the font really has (never
// the missing-glyph box), in the application's default font with its fallbacks. A QGuiApplication must exist.
namespace QtGlyphProbe {
bool rendersAsSingleGlyph(std::string_view text);
}

}  // namespace lumenvale
