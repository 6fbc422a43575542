/*
 * Lays the text out on a single line with Qt's shaping and counts the glyphs that come back.
 */
#include "App/Desktop/QtGlyphProbe.hpp"

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextLayout>

namespace lumenvale {

bool QtGlyphProbe::rendersAsSingleGlyph(std::string_view text) {
    if (text.empty()) return false;
    QTextLayout layout(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QGuiApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Counted across all runs, because font fallback can split one text over several; "ab"
    // normally gives two glyphs and fails.
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (const quint32 index : run.glyphIndexes()) {
            if (index == 0) return false;  // the font's missing-glyph box
            ++glyphs;
        }
    }
    return glyphs == 1;
}

}  // namespace lumenvale
