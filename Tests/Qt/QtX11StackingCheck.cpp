// Run by x11-stacking.sh against Xvfb and openbox: keeping a host window on top and on every workspace must reach
// the window manager (_NET_WM_STATE_ABOVE, all desktops) without hiding the window, and leaving it must undo both.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace {

using lumenvale::testing::processEventsUntil;

using lumenvale::LumenvaleHostWindow;
using lumenvale::WindowSystem;

// Asks the X server through a separate program, so the answer is what the window manager has set
// and not what Qt believes. It blocks for up to 5 seconds per call.
QString windowManagerView(const LumenvaleHostWindow& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_DESKTOP")});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

// Counts the times the window was hidden.
class HideCounter final : public QObject {
public:
    // Never reset, so the count runs over both switches.
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Counting events also catches a window that is hidden and shown again at once, which a
        // later isVisible() would miss. Returning false lets every event through to the window.
        if (event->type() == QEvent::Hide) ++hides;
        return false;
    }
};

int fail(const char* what, const QString& seen) {
    std::printf("FAIL: %s\n%s\n", what, seen.toUtf8().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    HideCounter counter;
    window.installEventFilter(&counter);
    window.show();
    if (!processEventsUntil([&] { return window.windowHandle()->isExposed(); })) return fail("the window was never exposed", {});

    // The level and the workspace behaviour are set separately, and the wait below needs the
    // effect of both.
    window.handle().setLevel(WindowSystem::Level::floating);
    window.handle().setCollectionBehavior(WindowSystem::onTopCollectionBehavior);
    QString seen;
    // Each poll overwrites seen, so a failure prints the last state read. 4294967295 is
    // 0xFFFFFFFF, the desktop number that stands for all desktops.
    const bool onTop = processEventsUntil([&] {
        seen = windowManagerView(window);
        return seen.contains("_NET_WM_STATE_ABOVE") && seen.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295");
    });
    if (!onTop) return fail("keep-on-top did not reach the window manager", seen);
    // The counter catches a passing hide, isVisible() a lasting one.
    if (counter.hides != 0 || !window.isVisible()) return fail("keep-on-top hid the window", seen);

    window.handle().setLevel(WindowSystem::Level::normal);
    window.handle().setCollectionBehavior(WindowSystem::ordinaryCollectionBehavior);
    // Both marks must be gone in the same reading; losing one of them is not enough.
    const bool ordinary = processEventsUntil([&] {
        seen = windowManagerView(window);
        return !seen.contains("_NET_WM_STATE_ABOVE") && !seen.contains("4294967295");
    });
    if (!ordinary) return fail("leaving keep-on-top did not reach the window manager", seen);
    if (counter.hides != 0 || !window.isVisible()) return fail("leaving keep-on-top hid the window", seen);
    std::printf("ok: above and on every desktop without a hide, and back\n");
    return 0;
}
