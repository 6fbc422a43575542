#include "App/Views/Look/WholeWordElision.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "App/Views/Look/Theme.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Each width is where a cut by letters would fall inside a word: the line is cut after a whole word instead.
TEST(WholeWordElision, CutsAfterAWholePartOrWordAndNeverAfterABareNumber) {
    testing::qtTestApplication();
    const QFontMetricsF metrics(Theme::font(11));
    struct Case {
        QString text;
        QString widthOf;  // the width given is this text's
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("已转录 37% · 剩余约 17 分钟"), QStringLiteral("已转录 37% · 剩余约 17 分"),
         QStringLiteral("已转录 37%…")},
        {QStringLiteral("剩余约 17 分钟"), QStringLiteral("剩余约 17 分"), QStringLiteral("剩余约…")},
        {QStringLiteral("The water was cold and clear"), QStringLiteral("The water was co…"),
         QStringLiteral("The water was…")},
        {QStringLiteral("剩余约 17 分钟"), QStringLiteral("剩余约 17 分钟"), QStringLiteral("剩余约 17 分钟")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString shown = elideWholeWords(c.text, metrics, metrics.horizontalAdvance(c.widthOf));
        EXPECT_EQ(shown.toStdString(), c.shown.toStdString());
        EXPECT_LE(metrics.horizontalAdvance(shown), metrics.horizontalAdvance(c.widthOf));
    }
    // One word longer than the width, or a line without spaces, is cut inside, still within the width.
    for (const QString& text : {QStringLiteral("Supercalifragilistic"), QStringLiteral("今天早上我们沿着河边散步")}) {
        const double width = metrics.horizontalAdvance(text) / 2;
        const QString shown = elideWholeWords(text, metrics, width);
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(text.startsWith(shown.chopped(1))) << shown.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(shown), width);
    }
}

}  // namespace
}  // namespace lumenvale
