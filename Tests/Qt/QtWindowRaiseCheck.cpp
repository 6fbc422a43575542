// Run by x11-stacking.sh against Xvfb and openbox, at a scale factor of 2: a window the person asks for while a
// kept-on-top window is on screen comes up wholly on the screen, even when it is taller than the screen. The settings
// window comes up above the kept-on-top window and goes back under it once the person turns to that window; the
// history window stays under it even while in use, and a settings window asked for then still comes above both.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "App/History/Views/QtHistoryWindowLayout.hpp"
#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Qt/QtCheckSupport.hpp"

namespace {

using lumenvale::testing::processEventsUntil;
using lumenvale::testing::run;

using lumenvale::ApplicationController;
using lumenvale::LumenvaleHostWindow;
using lumenvale::WindowSystem;

bool above(const LumenvaleHostWindow& upper, const LumenvaleHostWindow& lower) {
    return lumenvale::testing::stackedAbove(*upper.windowHandle(), *lower.windowHandle());
}

// The window's rectangle on the X screen, in device pixels.
QRect onScreen(const LumenvaleHostWindow& window) {
    const QString seen = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.windowHandle()->winId())});
    const auto field = [&seen](const char* name) {
        const QRegularExpression pattern(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return pattern.match(seen).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

QRect screenRect() {
    const QString seen = run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const QRegularExpression width(QStringLiteral("Width:\\s+(\\d+)"));
    const QRegularExpression height(QStringLiteral("Height:\\s+(\\d+)"));
    return {0, 0, width.match(seen).captured(1).toInt(), height.match(seen).captured(1).toInt()};
}

int fail(const char* what, const QString& seen = {}) {
    std::printf("FAIL: %s\n%s\n", what, seen.toUtf8().constData());
    return 1;
}

QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    LumenvaleHostWindow subtitle({QStringLiteral("实时字幕"), QSize(650, 200), QSize(650, 46), QSize(), true, true});
    subtitle.handle().setLevel(WindowSystem::Level::floating);
    subtitle.move(0, 0);
    subtitle.show();
    if (!processEventsUntil([&] { return subtitle.windowHandle()->isExposed(); }))
        return fail("the subtitle window was never exposed");

    // 680 points tall: 1360 pixels at a scale factor of 2, more than the screen's 1000.
    LumenvaleHostWindow settings({QStringLiteral("设置"), QSize(700, 680), QSize(300, 200), QSize(), true, false});
    settings.handle().center();
    settings.handle().makeKeyAndOrderFront();
    if (!processEventsUntil([&] { return settings.windowHandle()->isExposed(); }))
        return fail("the settings window was never exposed");
    if (!processEventsUntil([&] { return above(settings, subtitle); })) {
        return fail("the settings window came up under the kept-on-top window",
                    QStringLiteral("subtitle 0x%1, settings 0x%2; ")
                            .arg(subtitle.windowHandle()->winId(), 0, 16)
                            .arg(settings.windowHandle()->winId(), 0, 16) +
                        run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}));
    }
    const QRect screen = screenRect();
    QRect seen;
    if (!processEventsUntil([&] {
            seen = onScreen(settings);
            return screen.contains(seen);
        })) {
        return fail("the settings window is not wholly on the screen", describe(seen) + " on " + describe(screen));
    }

    // The person turns to the kept-on-top window: it is above again.
    subtitle.activateWindow();
    if (!processEventsUntil([&] { return above(subtitle, settings); }))
        return fail("the kept-on-top window stayed under the other");

    // The history window, asked for and in use, overlaps the kept-on-top window and stays under it.
    settings.orderOut();
    LumenvaleHostWindow history(ApplicationController::historyRecipe(true));
    lumenvale::QtHistoryWindowLayout::applyFirstShowFrame(history, true);
    history.handle().makeKeyAndOrderFront();
    if (!processEventsUntil([&] { return history.windowHandle()->isExposed() && history.isActiveWindow(); }))
        return fail("the history window never came up active");
    const auto stacked = [] { return run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}); };
    if (!history.frameGeometry().intersects(subtitle.frameGeometry()) || !above(subtitle, history) ||
        processEventsUntil([&] { return !above(subtitle, history); }, 1000)) {
        return fail("the history window in use came over the kept-on-top window", stacked());
    }
    QRect historySeen;
    if (!processEventsUntil([&] {
            historySeen = onScreen(history);
            return screen.contains(historySeen);
        })) {
        return fail("the history window is not wholly on the screen",
                    describe(historySeen) + " on " + describe(screen));
    }

    // Settings asked for from the history window still comes above the kept-on-top window; history stays under it.
    settings.handle().makeKeyAndOrderFront();
    if (!processEventsUntil([&] { return settings.isActiveWindow() && above(settings, subtitle); }))
        return fail("the settings window asked for over the history window came up under the kept-on-top window",
                    stacked());
    if (!above(subtitle, history)) return fail("the history window came over the kept-on-top window", stacked());
    std::printf(
        "ok: settings above the kept-on-top window and wholly on screen at %s, and under it again; history "
        "under it while in use, wholly on screen at %s\n",
        describe(seen).toUtf8().constData(), describe(historySeen).toUtf8().constData());
    return 0;
}
