/*
 * Checks the measurements of a settings row, its optional parts and its help button. The tests
 * build rows with and without those parts, give them a width through layOutAtWidth, and compare
 * the frames that frameIn returns in the row's own coordinates. QRect's right and bottom name the
 * last pixel inside the rectangle, so a gap is the next edge minus the previous one minus 1.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Settings/Views/SettingsFormTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using testing::fixedControl;
using testing::frameIn;

class SRowTests : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is built, so it is set up ahead of
    // each test body.
    void SetUp() override { testing::qtTestApplication(); }
    // Records what the rows ask to open. GoogleTest builds a new fixture for each test, so the
    // counts start at zero.
    testing::FakeDesktopOpener opener;
};

TEST_F(SRowTests, AOneLineRowIsFiftyPixelsAndALongExplanationWrapsAndGrowsIt) {
    SRow plain(QStringLiteral("开机时启动"), std::nullopt, false, false, fixedControl(32, 18), opener);
    testing::layOutAtWidth(plain, 480);
    EXPECT_EQ(plain.height(), 50);
    // The 18 px control is centred in the 50 px row and starts at y = 16.
    EXPECT_EQ(frameIn(plain.trailing(), &plain).top(), (50 - 18) / 2);

    const QString longSub = QStringLiteral(
        "关闭后，字幕窗口在屏幕共享和截图中仍然可见；打开后，系统会尽量把它从共享画面里隐藏，但部分会议软件和录屏工具"
        "可能仍会捕获它。");
    SRow wrapped(QStringLiteral("共享时隐藏字幕"), longSub, false, false, fixedControl(32, 18), opener);
    testing::layOutAtWidth(wrapped, 480);
    // The line count is asked for at the width the label really got, so this proves wrapping in
    // the laid-out row.
    EXPECT_GT(wrapped.text()->subText()->lineCount(wrapped.text()->subText()->width()), 1);
    EXPECT_GT(wrapped.height(), 50);
    // Padding 13 above and below the text column, which holds the title, 3 px and the explanation.
    const QRect column = frameIn(wrapped.text(), &wrapped);
    EXPECT_EQ(column.top(), 13);
    EXPECT_EQ(wrapped.height() - column.bottom() - 1, 13);
    EXPECT_EQ(frameIn(wrapped.text()->subText(), &wrapped).top() -
                  frameIn(wrapped.text()->titleLabel(), &wrapped).bottom() - 1,
              3);
    // A narrower row wraps into more lines and grows further.
    testing::layOutAtWidth(wrapped, 300);
    // Kept before the same row is laid out again at 480, which overwrites its height.
    const int narrowHeight = wrapped.height();
    testing::layOutAtWidth(wrapped, 480);
    EXPECT_GT(narrowHeight, wrapped.height());
}

TEST_F(SRowTests, TheCheckMarkFollowsTheTitleSixPixelsToItsRight) {
    SRow plain(QStringLiteral("麦克风"), std::nullopt, false, false, nullptr, opener);
    EXPECT_EQ(plain.checkMark(), nullptr);
    SRow checked(QStringLiteral("麦克风"), std::nullopt, true, false, nullptr, opener);
    testing::layOutAtWidth(checked, 400);
    ASSERT_NE(checked.checkMark(), nullptr);
    const QRect title = frameIn(checked.text()->titleLabel(), &checked);
    const QRect check = frameIn(checked.checkMark(), &checked);
    EXPECT_EQ(title.left(), 16);
    EXPECT_EQ(check.left() - title.right() - 1, 6);
    EXPECT_EQ(check.height(), 14);
    // One pixel of tolerance, since QRect::center rounds to whole pixels and the two heights may
    // differ by an odd number.
    EXPECT_NEAR(check.center().y(), title.center().y(), 1);
}

TEST_F(SRowTests, TheHelpButtonStandsEightPixelsLeftOfTheControlAndOpensTheHelpPage) {
    SRow withoutHelp(QStringLiteral("日志等级"), std::nullopt, false, false, fixedControl(90, 22), opener);
    EXPECT_EQ(withoutHelp.helpButton(), nullptr);

    SRow row(QStringLiteral("日志等级"), std::nullopt, false, true, fixedControl(90, 22), opener);
    testing::layOutAtWidth(row, 480);
    ASSERT_NE(row.helpButton(), nullptr);
    const QRect help = frameIn(row.helpButton(), &row);
    const QRect control = frameIn(row.trailing(), &row);
    // A 480 px row with 16 px of padding leaves 463 as the control's last pixel.
    EXPECT_EQ(control.right(), 480 - 16 - 1);
    EXPECT_EQ(control.left() - help.right() - 1, 8);
    EXPECT_EQ(row.helpButton()->toolTip(), QStringLiteral("查看帮助文档"));

    row.helpButton()->click();
    // Must stop the test on failure, because the next lines index the first entry.
    ASSERT_EQ(opener.openedURLs.size(), 1u);
    EXPECT_EQ(opener.openedURLs[0], SRow::helpAddress);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(opener.openedURLs[0].rfind("https://", 0), 0u);
    EXPECT_TRUE(opener.openedFolders.empty());
}

TEST_F(SRowTests, TheTextKeepsTheRowsSpacingBeforeTheControls) {
    const QString longTitle = QStringLiteral("一个很长很长很长很长很长很长很长很长很长很长很长很长的标题");
    const QString longSub = QString(QStringLiteral("说明文字会换行。")).repeated(12);
    SRow row(longTitle, longSub, false, false, fixedControl(60, 22), opener);
    testing::layOutAtWidth(row, 420);
    const QRect sub = frameIn(row.text()->subText(), &row);
    const QRect control = frameIn(row.trailing(), &row);
    // The long texts push for all the width they can get, so the gap left here is the one the row
    // enforces.
    EXPECT_GE(control.left() - sub.right() - 1, 2 * SRow::spacing);
}

}  // namespace
}  // namespace lumenvale
