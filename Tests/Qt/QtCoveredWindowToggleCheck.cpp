// Run by x11-stacking.sh against Xvfb and openbox: the toolbar's toggle of a window that another window lies over
// brings it up instead of closing it, and only the next toggle, with the window in front, closes it. A window that
// comes above the kept-on-top subtitle window when asked for (settings) is covered by it; one that stays under it
// (history) is not, since bringing it up would leave it there: the toggle closes it at once.
#include <QApplication>
#include <QWindow>
#include <cstdio>

#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Qt/QtCheckSupport.hpp"

namespace {

using lumenvale::testing::processEventsUntil;
using lumenvale::testing::run;

using lumenvale::ApplicationController;
using lumenvale::LumenvaleHostWindow;
using lumenvale::LumenvaleWindowPresenter;
using lumenvale::QtWindowSystem;

QString stackingText() { return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}); }

bool above(const LumenvaleHostWindow& upper, const LumenvaleHostWindow& lower) {
    return lumenvale::testing::stackedAbove(*upper.windowHandle(), *lower.windowHandle());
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
    LumenvaleHostWindow subtitle(ApplicationController::subtitleRecipe());
    LumenvaleHostWindow history(ApplicationController::historyRecipe(true));
    LumenvaleHostWindow settings(ApplicationController::settingsRecipe());
    windowSystem.addWindow(subtitle);
    windowSystem.addWindow(history);
    windowSystem.addWindow(settings);
    LumenvaleWindowPresenter presenter({windowSystem, [] { return true; }, {}});
    // The toggles sit in the subtitle window's toolbar: the person turns to it first.
    const auto toggleFromSubtitle = [&](void (LumenvaleWindowPresenter::*toggle)()) {
        subtitle.activateWindow();
        const bool turned = processEventsUntil([&] { return subtitle.isActiveWindow(); });
        (presenter.*toggle)();
        return turned;
    };

    subtitle.move(0, 0);
    presenter.showSubtitleWindow(&subtitle.handle());
    if (!processEventsUntil([&] { return subtitle.windowHandle()->isExposed(); })) return fail("the subtitle window never showed");

    // --- Settings: the kept-on-top window over it covers it ---
    presenter.showSettingsWindow();
    if (!processEventsUntil([&] { return viewable(settings) && above(settings, subtitle); }))
        return fail("the settings window never came up above the subtitle window");
    if (windowSystem.isCovered(settings.handle())) return fail("the settings window in front counts as covered");
    // Active before the toggle, as when the person clicks its toolbar: the activation takes the settings window's
    // lift, and on a busy machine it may be handled after a toggle sent sooner.
    subtitle.activateWindow();
    if (!processEventsUntil([&] {
            return subtitle.isActiveWindow() && above(subtitle, settings) && windowSystem.isCovered(settings.handle());
        }))
        return fail("the subtitle window never came over the settings window");
    presenter.toggleSettingsWindow();
    if (!processEventsUntil([&] { return above(settings, subtitle); })) return fail("the covered settings window did not come forward");
    if (!settings.isVisible() || !viewable(settings)) return fail("the covered settings window was closed");
    presenter.toggleSettingsWindow();
    if (!processEventsUntil([&] { return !viewable(settings); })) return fail("the settings window in front did not close");

    // --- History under the kept-on-top window only: the toggle closes it ---
    presenter.showHistoryWindow();
    if (!processEventsUntil([&] { return viewable(history) && history.isActiveWindow(); }))
        return fail("the history window never came up active");
    if (!history.frameGeometry().intersects(subtitle.frameGeometry()) || !above(subtitle, history))
        return fail("the history window is not under the kept-on-top window it overlaps");
    if (!toggleFromSubtitle(&LumenvaleWindowPresenter::toggleHistoryWindow))
        return fail("the subtitle window never became active");
    if (!processEventsUntil([&] { return !viewable(history); }))
        return fail("the history window under only the kept-on-top window did not close on its toggle");

    // --- History under the settings window: the toggle brings it up, the next closes it ---
    presenter.showHistoryWindow();
    if (!processEventsUntil([&] { return viewable(history) && history.isActiveWindow(); }))
        return fail("the history window did not show again");
    presenter.showSettingsWindow();
    if (!processEventsUntil(
            [&] { return viewable(settings) && settings.isActiveWindow() && above(settings, history); }))
        return fail("the settings window never came over the history window");
    if (!toggleFromSubtitle(&LumenvaleWindowPresenter::toggleHistoryWindow))
        return fail("the subtitle window never became active");
    if (!processEventsUntil([&] { return history.isActiveWindow() && above(history, settings); }))
        return fail("the history window under the settings window did not come forward on its toggle");
    if (!viewable(history)) return fail("the history window under the settings window was closed");
    if (!above(subtitle, history)) return fail("the history window brought forward came over the kept-on-top window");
    if (!toggleFromSubtitle(&LumenvaleWindowPresenter::toggleHistoryWindow))
        return fail("the subtitle window never became active");
    if (!processEventsUntil([&] { return !viewable(history); }))
        return fail("the history window in front did not close");
    std::printf(
        "ok: covered windows came forward and the next toggle closed them; the history window under only the "
        "kept-on-top window closed at once\n");
    return 0;
}
