/*
 * Checks that a label shows as much of its text as the current width holds, cut at the end, while
 * the full text stays available through every resize.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "App/Views/Controls/ElidedLabel.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

TEST(ElidedLabelTests, ShowsWhatFitsEndingInAnEllipsisAndAsksForNoWidth) {
    testing::qtTestApplication();
    ElidedLabel label;
    label.show();
    const QString text = QStringLiteral("搜索 22 个高频词 · 选中看词形");
    label.setFullText(text);
    const int whole = label.fontMetrics().horizontalAdvance(text);
    EXPECT_GE(label.sizeHint().width(), whole);
    // A minimum of 0 lets a layout squeeze the label below its text instead of being held open by
    // it.
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
    EXPECT_EQ(label.accessibleName(), text);

    struct Case {
        const char* name;
        int width;
        bool cut;
    };
    for (const Case& c : {Case{"room to spare", whole + 40, false}, Case{"half", whole / 2, true},
                          Case{"a sliver", 12, true}}) {
        SCOPED_TRACE(c.name);
        label.resize(c.width, label.sizeHint().height());
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), c.width);
        if (c.cut) {
            // The ellipsis U+2026 is a single QChar, so chopped(1) leaves just the kept part,
            // which must be a beginning of the full text.
            EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
            EXPECT_TRUE(text.startsWith(label.text().chopped(1)));
        } else {
            EXPECT_EQ(label.text(), text);
        }
        EXPECT_EQ(label.fullText(), text);
    }

    // A new text is fitted at once, at the width the label has.
    label.resize(whole / 2, label.height());
    // No resize follows and no events are processed, so setFullText itself must do the fitting.
    label.setFullText(QStringLiteral("2026年12月16日 06:59:37 · 00:19"));
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
}

}  // namespace
}  // namespace lumenvale
