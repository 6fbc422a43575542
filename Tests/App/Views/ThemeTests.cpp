#include "App/Views/Theme.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Times, durations and counts are drawn with digits of one width, so "11:11" and "00:00" line up and a running
// clock does not jitter. The family's figures are tabular in every weight, which is why the font has no separate
// monospaced-digit variant; this holds the family to it.
TEST(Theme, DigitsHaveOneWidthInEveryWeight) {
    testing::qtTestApplication();
    for (const auto weight : {Theme::Weight::regular, Theme::Weight::medium, Theme::Weight::semibold,
                              Theme::Weight::bold}) {
        for (const double size : {11.0, 13.5}) {
            const QFontMetricsF metrics(Theme::font(size, weight));
            const double zero = metrics.horizontalAdvance(QChar('0'));
            for (char digit = '1'; digit <= '9'; ++digit) {
                EXPECT_EQ(metrics.horizontalAdvance(QChar(digit)), zero)
                    << digit << " at " << size << " weight " << static_cast<int>(weight);
            }
        }
    }
}

// Language names in the target menu are drawn in their own scripts; a glyph index 0 is the empty box.
TEST(Theme, LanguageNamesInTheirOwnScriptsHaveGlyphs) {
    testing::qtTestApplication();
    for (const char* name : {"हिन्दी", "ไทย", "简体中文", "日本語", "한국어", "Русский", "العربية"}) {
        SCOPED_TRACE(name);
        QTextLayout layout(QString::fromUtf8(name), Theme::font(13));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun& run : runs) {
            for (const quint32 glyph : run.glyphIndexes()) {
                EXPECT_NE(glyph, 0u) << "drawn with " << run.rawFont().familyName().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace lumenvale
