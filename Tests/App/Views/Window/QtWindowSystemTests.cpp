/*
 * Checks on a real two-monitor desktop that windows come up on the monitor where the person last
 * pressed. Three host windows are registered with one window system, and the presenter reaches
 * them through it. The test moves the subtitle window to a monitor, waits until Qt reports it
 * there, clicks it, and then asks the presenter to open the others. It does this on the second
 * monitor, then on the first.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The subtitle window on the second monitor: what its gear and toolbar open comes up on that monitor, wholly, and a
// press back on the first monitor brings the next one there.
TEST(QtWindowSystemTests, AWindowOpensOnTheMonitorOfTheWindowItWasAskedFrom) {
    testing::qtTestApplication();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Stops the test before screens[1] is read; with one monitor it fails rather than being
    // skipped.
    ASSERT_GE(screens.size(), 2) << "the test desktop has two monitors";
    QScreen* first = screens[0];
    QScreen* second = screens[1];

    QtWindowSystem windowSystem;
    LumenvaleHostWindow subtitle({QStringLiteral("实时字幕"), QSize(900, 240), QSize(650, 46), QSize(), true, true});
    LumenvaleHostWindow settings({QStringLiteral("设置"), QSize(700, 560), QSize(300, 200), QSize(), true, false});
    LumenvaleHostWindow history({QStringLiteral("历史记录"), QSize(900, 640), QSize(300, 200), QSize(), true, false});
    for (auto* window : {&subtitle, &settings, &history}) windowSystem.addWindow(*window);
    LumenvaleWindowPresenter presenter({windowSystem, [] { return true; }, {}});

    subtitle.move(second->availableGeometry().topLeft() + QPoint(200, 600));
    subtitle.show();
    // The move may be reported only after events have run, so the click waits until the window
    // counts as being on the second monitor.
    ASSERT_TRUE(testing::processEventsUntil([&] { return subtitle.screen() == second; }));

    QTest::mouseClick(&subtitle, Qt::LeftButton, {}, QPoint(40, 40));
    presenter.showSettingsWindow();
    presenter.toggleHistoryWindow();
    QApplication::processEvents();
    for (auto* window : {&settings, &history}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->screen(), second);
        // Matching the screen is not enough, since a window hanging over an edge can still belong
        // to that monitor; the frame, title bar included, has to fit the available area.
        EXPECT_TRUE(second->availableGeometry().contains(window->frameGeometry()))
            << describe(window->frameGeometry()).toStdString();
        // Hidden again so that the later showSettingsWindow() is a fresh opening, not a call on a
        // window already up.
        window->orderOut();
    }

    // Asked from a window on the first monitor: the next opening follows the person there.
    subtitle.move(first->availableGeometry().topLeft() + QPoint(100, 100));
    ASSERT_TRUE(testing::processEventsUntil([&] { return subtitle.screen() == first; }));
    QTest::mouseClick(&subtitle, Qt::LeftButton, {}, QPoint(40, 40));
    presenter.showSettingsWindow();
    QApplication::processEvents();
    EXPECT_EQ(settings.screen(), first);
    EXPECT_TRUE(first->availableGeometry().contains(settings.frameGeometry()))
        << describe(settings.frameGeometry()).toStdString();
    settings.orderOut();
    subtitle.orderOut();
}

}  // namespace
}  // namespace lumenvale
