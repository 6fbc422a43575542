// Run by x11-stacking.sh against Xvfb: every translation target's name in the target menu is drawn with real glyphs
// from the fonts the X11 platform finds through fontconfig, never with the empty box of a missing glyph. The
// offscreen platform does not choose fallback fonts the same way, hence a check against a real X server.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QMenu>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "App/Translation/TranslationTargetDisplayName.hpp"

namespace {

constexpr const char* targetIds[] = {"zh-Hans", "ja", "ko", "es", "fr", "de", "zh-Hant", "pt-BR", "it", "ru",
                                     "ar",      "hi", "vi", "th", "id", "tr", "pl",      "nl",    "uk"};

// The fonts that drew a missing-glyph box for `text`, empty when every character has a real glyph.
QString missingGlyphFonts(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString missing;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Characters no installed font covers land in a run of Qt's box engine: it has no font file behind it, so
        // no character map.
        const QRawFont font = run.rawFont();
        if (!font.isValid() || font.fontTable("cmap").isEmpty()) {
            missing += QStringLiteral("(none) ");
            continue;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        if (std::find(glyphs.begin(), glyphs.end(), 0U) != glyphs.end()) missing += font.familyName() + ' ';
    }
    return missing;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMenu menu;
    for (const char* id : targetIds) {
        menu.addAction(QString::fromStdString(lumenvale::translationTargetDisplayName({.id = id})));
    }
    menu.popup(QPoint(40, 40));
    QElapsedTimer timer;
    timer.start();
    while (!menu.isVisible() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!menu.isVisible()) {
        std::printf("FAIL: the menu never showed\n");
        return 1;
    }
    if (const char* shot = std::getenv("LUMENVALE_CHECK_SHOT")) menu.grab().save(QString::fromLocal8Bit(shot));
    int failures = 0;
    for (QAction* action : menu.actions()) {
        const QString missing = missingGlyphFonts(action->text(), menu.font());
        if (!missing.isEmpty()) {
            std::printf("FAIL: \"%s\" has characters without a glyph (font: %s)\n", action->text().toUtf8().constData(),
                        missing.toUtf8().constData());
            ++failures;
        }
    }
    if (failures == 0) std::printf("every target name is drawn with real glyphs\n");
    return failures == 0 ? 0 : 1;
}
