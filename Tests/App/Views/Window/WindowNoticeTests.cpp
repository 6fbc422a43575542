#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include "App/Views/Window/WindowNotice.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// A notice speaks for one window: it comes up over that window (transient for it, modal to it alone), the event
// loop goes on meanwhile, and the other windows of the program stay usable and where they are.
TEST(WindowNoticeTests, ComesUpOverItsOwnWindowWithoutBlockingOrHoldingTheOthers) {
    testing::qtTestApplication();
    QWidget history;
    history.resize(480, 320);
    QWidget subtitle;
    subtitle.resize(300, 120);
    history.show();
    subtitle.show();
    QApplication::processEvents();

    QPointer<QMessageBox> box =
        openWindowNotice(&history, QMessageBox::Warning, QStringLiteral("无法导入音频"), QStringLiteral("无法读取这个文件中的音频。"));
    // Returned at once: the caller's event loop was never entered.
    ASSERT_NE(box, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), &history);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    ASSERT_NE(box->windowHandle(), nullptr);
    EXPECT_EQ(box->windowHandle()->transientParent(), history.windowHandle());
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // Modal to History only: the subtitle window is not blocked.
    EXPECT_FALSE(QGuiApplication::modalWindow() != nullptr &&
                 QGuiApplication::modalWindow()->modality() == Qt::ApplicationModal);

    box->defaultButton()->click();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

}  // namespace
}  // namespace lumenvale
