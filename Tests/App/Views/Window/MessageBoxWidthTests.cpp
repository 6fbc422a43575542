#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

#include "App/Views/Window/MessageBoxWidth.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class MessageBoxWidthTest : public ::testing::Test {
protected:
    QApplication& application = testing::qtTestApplication();
};

// The fitting finds the informative text by the name Qt's message box gives its label; a Qt that renames it would
// leave every box at Qt's narrow width without a word.
TEST_F(MessageBoxWidthTest, QtStillNamesTheInformativeLabelAsTheFittingExpects) {
    QMessageBox box;
    box.setText(QStringLiteral("无法导出"));
    box.setInformativeText(QStringLiteral("磁盘已满。"));
    const auto* label = box.findChild<QLabel*>(QLatin1String(informativeLabelName));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("磁盘已满。"));
}

// On screen: a short title no longer squeezes the message; it takes its natural width, up to the limit.
TEST_F(MessageBoxWidthTest, TheMessageGetsTheWidthItNeedsUpToTheLimit) {
    const QString shortMessage = QStringLiteral("录音文件已移到废纸篓。");
    const QString longPath = QStringLiteral(
        "/home/someone/Documents/Lumenvale/Recordings/2026-12-14 会议记录/"
        "audio-session-0001.m4a 无法读取，文件可能已被移动或删除。");
    for (const QString& message : {shortMessage, longPath}) {
        SCOPED_TRACE(message.toStdString());
        QMessageBox box;
        box.setAttribute(Qt::WA_DontShowOnScreen);
        box.setText(QStringLiteral("无法打开"));
        box.setInformativeText(message);
        fitMessageBoxToText(box);
        box.show();
        QApplication::processEvents();
        const auto* label = box.findChild<QLabel*>(QLatin1String(informativeLabelName));
        ASSERT_NE(label, nullptr);
        const int natural = QFontMetrics(label->font()).horizontalAdvance(box.informativeText()) + 1;
        const int limit = std::min(maximumMessageWidth, box.screen()->availableGeometry().width() / 2);
        EXPECT_GE(label->width(), std::min(natural, limit));
        EXPECT_LE(label->minimumWidth(), limit);
    }
}

TEST_F(MessageBoxWidthTest, PathsBreakAfterEachSeparatorOnce) {
    const QString zwsp(QChar(0x200B));
    EXPECT_EQ(breakablePaths(QStringLiteral("/a/b")), "/" + zwsp + "a/" + zwsp + "b");
    EXPECT_EQ(breakablePaths(breakablePaths(QStringLiteral("/a/b"))), breakablePaths(QStringLiteral("/a/b")));
    EXPECT_EQ(breakablePaths(QStringLiteral("没有路径")), QStringLiteral("没有路径"));
}

}  // namespace
}  // namespace lumenvale
