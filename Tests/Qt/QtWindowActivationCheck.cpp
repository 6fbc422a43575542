// Run by x11-stacking.sh against Xvfb and openbox: showing one of the application's windows while another of them is
// active must leave the shown one active once the window manager has answered every request, in both directions
// (the history window's empty state brings the subtitle window forward; the subtitle toolbar shows the history).
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <string>

#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace {

using lumenvale::testing::processEventsUntil;

using lumenvale::LumenvaleHostWindow;
using lumenvale::LumenvaleWindowPresenter;
using lumenvale::QtWindowSystem;

std::string titleOf(QWidget* window) {
    return window != nullptr ? window->windowTitle().toStdString() : std::string("none");
}

// Shows `wanted` while another window is active; answers whether `wanted` became active and stayed so.
bool showsActive(const std::function<void()>& show, LumenvaleHostWindow& wanted) {
    show();
    if (!processEventsUntil([&] { return QApplication::activeWindow() == &wanted; }, 5000)) {
        std::printf("FAIL: %s never became active; active: %s\n", titleOf(&wanted).c_str(),
                    titleOf(QApplication::activeWindow()).c_str());
        return false;
    }
    // A stale request for the other window would take the focus back a moment later.
    if (processEventsUntil([&] { return QApplication::activeWindow() != &wanted; }, 1500)) {
        std::printf("FAIL: %s lost the focus again to %s\n", titleOf(&wanted).c_str(),
                    titleOf(QApplication::activeWindow()).c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QtWindowSystem windows;
    LumenvaleHostWindow subtitle({QStringLiteral("实时字幕"), QSize(700, 300), QSize(650, 46), QSize(), true, true});
    LumenvaleHostWindow history({QStringLiteral("历史记录"), QSize(758, 680), QSize(680, 648), QSize(), true, true});
    windows.addWindow(subtitle);
    windows.addWindow(history);
    LumenvaleWindowPresenter presenter({.windowSystem = windows, .keepOnTop = [] { return false; }});
    subtitle.show();
    history.show();
    if (!processEventsUntil([&] { return subtitle.windowHandle()->isExposed() && history.windowHandle()->isExposed(); }, 5000)) {
        std::printf("FAIL: the windows were never exposed\n");
        return 1;
    }
    if (!showsActive([&] { presenter.showHistoryWindow(); }, history)) return 1;
    if (!showsActive([&] { presenter.showSubtitleWindow(&subtitle.handle()); }, subtitle)) return 1;
    if (!showsActive([&] { presenter.showHistoryWindow(); }, history)) return 1;
    std::printf("ok: the window shown last is the active one, both ways\n");
    return 0;
}
