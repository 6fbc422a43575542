// Run by x11-stacking.sh against Xvfb and openbox: the toolbar's toggle of a window that the kept-on-top subtitle
// window lies over brings it up above that window instead of closing it; only the next toggle, with the window in
// front, closes it.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Qt/QtCheckSupport.hpp"

namespace {

using lumenvale::testing::processEventsUntil;
using lumenvale::testing::run;

using lumenvale::LumenvaleHostWindow;
using lumenvale::LumenvaleWindowPresenter;
using lumenvale::QtWindowSystem;
using lumenvale::WindowSystem;

QString stackingText() { return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}); }

// Whether `upper` is stacked above `lower`, as xprop reads the window manager's list (bottom to top).
bool above(const LumenvaleHostWindow& upper, const LumenvaleHostWindow& lower) {
    QList<WId> order;
    for (const QString& id : stackingText().section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        order.push_back(id.trimmed().toULongLong(nullptr, 16));
    }
    const auto up = order.indexOf(upper.windowHandle()->winId());
    const auto low = order.indexOf(lower.windowHandle()->winId());
    return up >= 0 && low >= 0 && up > low;
}

bool viewable(const LumenvaleHostWindow& window) {
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.windowHandle()->winId())})
        .contains(QStringLiteral("IsViewable"));
}

int fail(const char* what) {
    std::printf("FAIL: %s\n%s\n", what, stackingText().toUtf8().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QtWindowSystem windowSystem;
    LumenvaleHostWindow subtitle({QStringLiteral("实时字幕"), QSize(700, 300), QSize(650, 46), QSize(), true, true});
    LumenvaleHostWindow settings({QStringLiteral("设置"), QSize(500, 400), QSize(300, 200), QSize(), true, false});
    windowSystem.addWindow(subtitle);
    windowSystem.addWindow(settings);
    LumenvaleWindowPresenter presenter({windowSystem, [] { return true; }, {}});

    subtitle.move(0, 0);
    presenter.showSubtitleWindow(&subtitle.handle());
    if (!processEventsUntil([&] { return subtitle.windowHandle()->isExposed(); })) return fail("the subtitle window never showed");
    settings.move(120, 80);
    presenter.showSettingsWindow();
    if (!processEventsUntil([&] { return viewable(settings) && above(settings, subtitle); }))
        return fail("the settings window never came up above the subtitle window");
    if (windowSystem.isCovered(settings.handle())) return fail("the settings window in front counts as covered");

    // The person turns to the subtitle window, which now lies over part of the settings window.
    subtitle.activateWindow();
    if (!processEventsUntil([&] { return above(subtitle, settings) && windowSystem.isCovered(settings.handle()); }))
        return fail("the subtitle window never came over the settings window");

    presenter.toggleSettingsWindow();
    if (!processEventsUntil([&] { return above(settings, subtitle); })) return fail("the covered settings window did not come forward");
    if (!settings.isVisible() || !viewable(settings)) return fail("the covered settings window was closed");

    presenter.toggleSettingsWindow();
    if (!processEventsUntil([&] { return !viewable(settings); })) return fail("the settings window in front did not close");
    std::printf("ok: a covered settings window came forward, and the next toggle closed it\n");
    return 0;
}
