// Run by x11-stacking.sh against Xvfb and openbox: the history window, in use and lying under the kept-on-top
// subtitle window, stays under it; the boxes it opens (the import's "+" panel, an export's save panel, an import
// notice) come up active above both, and the history window stays where it was while they are up.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "App/Desktop/QtFilePanel.hpp"
#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Views/Window/DialogStacking.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/WindowNotice.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Qt/QtCheckSupport.hpp"

namespace {

using lumenvale::testing::processEventsUntil;
using lumenvale::testing::run;
using lumenvale::testing::stackedAbove;

using lumenvale::ApplicationController;
using lumenvale::DialogStacking;
using lumenvale::FilePanel;
using lumenvale::LumenvaleHostWindow;
using lumenvale::QtFilePanel;
using lumenvale::WindowSystem;

// The root property lists the managed windows from bottom to top, so the printout under a failure
// shows the actual order.
QString stackingText() { return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}); }

// What is wrong with the stacking while `box` is up, or nothing.
std::string boxFault(QWidget& box, LumenvaleHostWindow& history, LumenvaleHostWindow& subtitle) {
    // The first broken rule wins, and an empty string means none is broken. All three windows must
    // already have a native window, since the handles are dereferenced unchecked.
    if (!stackedAbove(*box.windowHandle(), *history.windowHandle())) return "the box is under the history window";
    if (!stackedAbove(*box.windowHandle(), *subtitle.windowHandle())) return "the box is under the kept-on-top window";
    if (stackedAbove(*history.windowHandle(), *subtitle.windowHandle()))
        return "the history window came over the kept-on-top window";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    DialogStacking dialogStacking;
    // Installed on the application, the filter sees the events of every widget, so it has to be in
    // place before the first window is shown.
    application.installEventFilter(&dialogStacking);
    LumenvaleHostWindow subtitle(ApplicationController::subtitleRecipe());
    subtitle.handle().setLevel(WindowSystem::Level::floating);
    subtitle.move(0, 0);
    subtitle.show();
    // The native window exists only once show() has run, so windowHandle() must not be
    // dereferenced earlier.
    if (!processEventsUntil([&] { return subtitle.windowHandle()->isExposed(); })) {
        std::printf("FAIL: the subtitle window was never exposed\n");
        return 1;
    }
    LumenvaleHostWindow history(ApplicationController::historyRecipe(true));
    auto* root = new QWidget();
    history.setRootView(root);
    history.move(40, 40);
    history.handle().makeKeyAndOrderFront();
    const auto subtitleAbove = [&] { return stackedAbove(*subtitle.windowHandle(), *history.windowHandle()); };
    if (!processEventsUntil([&] { return history.isActiveWindow() && history.windowHandle()->isExposed(); })) {
        std::printf("FAIL: the history window never came up active\n");
        return 1;
    }
    // Without an overlap the stacking order would prove nothing. The last wait is inverted: it
    // succeeds only if the order flips within 1000 ms, so its success is the failure and its
    // timeout is the good outcome.
    if (!history.frameGeometry().intersects(subtitle.frameGeometry()) || !subtitleAbove() ||
        processEventsUntil([&] { return !subtitleAbove(); }, 1000)) {
        std::printf("FAIL: the history window in use came over the kept-on-top subtitle window\n%s\n",
                    stackingText().toUtf8().constData());
        return 1;
    }

    QtFilePanel panel;
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    // The boxes open one after another, each from the same starting state. The panel outlives the
    // loop because the lambdas hold it by reference.
    const std::vector<Case> cases = {
        {"the import's open panel",
         [&] {
             panel.runOpenPanel(FilePanel::OpenRequest{
                 .title = "导入音频", .prompt = "导入", .allowedType = FilePanel::ContentType::audio});
         }},
        {"an export's save panel",
         [&] { panel.runSavePanel(FilePanel::SaveRequest{.title = "导出", .proposedName = "录音.m4a"}); }},
        {"an import notice",
         [&] {
             lumenvale::openWindowNotice(root, QMessageBox::Warning, QStringLiteral("无法导入"),
                                         QStringLiteral("无法导入"));
         }},
    };
    for (const Case& c : cases) {
        // The previous box took the activation, so the history window has to get it back before
        // the next one opens.
        history.activateWindow();
        if (!processEventsUntil([&] { return history.isActiveWindow(); })) {
            std::printf("FAIL: the history window never became active again before %s\n", c.name);
            return 1;
        }
        // Starts as a fault, so a box that never shows fails the case. Only the check inside the
        // timer can clear it.
        std::string failure = "it never came up active";
        bool done = false;
        // Queued before open() is called, because a panel keeps control in its own event loop
        // until it is closed. The timer then fires inside that loop and can inspect the box.
        QTimer::singleShot(0, [&] {
            // Inside a panel's own loop; a notice returns at once.
            QWidget* box = nullptr;
            const bool up = processEventsUntil([&] {
                // Can be null while the activation moves from one window to the other, and is
                // still the history window before that, so both are ruled out.
                box = QApplication::activeWindow();
                return box != nullptr && box != &history && box->windowHandle() != nullptr &&
                       box->windowHandle()->isExposed();
            });
            if (up) {
                // The result is ignored on purpose: this only gives the window manager time to
                // settle. The reading after the hold decides.
                processEventsUntil([&] { return boxFault(*box, history, subtitle).empty(); });
                // Held a while: a window that rises late is seen too.
                processEventsUntil([&] { return !boxFault(*box, history, subtitle).empty(); }, 1000);
                failure = boxFault(*box, history, subtitle);
                // Called by name because box is known only as a QWidget, and queued so that it
                // closes after this callback has returned. Closing a panel is what lets open()
                // return.
                QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
            }
            done = true;
        });
        c.open();
        // A notice returns from open() before the timer has fired. The callback writes to this
        // iteration's locals, so it must finish before failure is read.
        processEventsUntil([&] { return done; });
        if (!failure.empty()) {
            std::printf("FAIL: %s: %s\n%s\n", c.name, failure.c_str(), stackingText().toUtf8().constData());
            return 1;
        }
    }
    std::printf("ok: the history window in use stayed under the kept-on-top window, its boxes came up above both\n");
    return 0;
}
