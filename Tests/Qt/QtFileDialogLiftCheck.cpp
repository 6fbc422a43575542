// Run by x11-stacking.sh against Xvfb and openbox: the history window, lifted above the kept-on-top subtitle window
// while the person uses it, stays above it while a file dialog it opened is up (the import's "+", an export's save
// dialog), and so does the dialog.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <string>

#include "App/Desktop/QtFilePanel.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Qt/QtCheckSupport.hpp"

namespace {

using lumenvale::testing::processEventsUntil;
using lumenvale::testing::run;
using lumenvale::testing::stackedAbove;

using lumenvale::FilePanel;
using lumenvale::LumenvaleHostWindow;
using lumenvale::QtFilePanel;
using lumenvale::WindowSystem;

QString stackingText() { return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}); }

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    LumenvaleHostWindow subtitle({QStringLiteral("实时字幕"), QSize(650, 200), QSize(650, 46), QSize(), true, true});
    subtitle.handle().setLevel(WindowSystem::Level::floating);
    subtitle.move(0, 0);
    subtitle.show();
    if (!processEventsUntil([&] { return subtitle.windowHandle()->isExposed(); })) {
        std::printf("FAIL: the subtitle window was never exposed\n");
        return 1;
    }
    LumenvaleHostWindow history({QStringLiteral("历史记录"), QSize(758, 680), QSize(680, 648), QSize(), true, true});
    history.move(0, 0);
    history.handle().makeKeyAndOrderFront();
    const auto historyAbove = [&] { return stackedAbove(*history.windowHandle(), *subtitle.windowHandle()); };
    if (!processEventsUntil([&] { return history.isActiveWindow() && historyAbove(); })) {
        std::printf("FAIL: the history window never came up active above the subtitle window\n%s\n",
                    stackingText().toUtf8().constData());
        return 1;
    }

    std::string failure;
    QTimer::singleShot(0, [&] {
        // Inside the dialog's own loop.
        QWidget* dialog = nullptr;
        const bool up = processEventsUntil([&] {
            dialog = QApplication::activeModalWidget();
            return dialog != nullptr && QApplication::activeWindow() == dialog && dialog->windowHandle()->isExposed();
        });
        if (!up) {
            failure = "the file dialog never came up active";
        } else if (processEventsUntil([&] { return !historyAbove(); }, 2000)) {
            // The activation went to the dialog: a window that does not count it as its own drops under the subtitle.
            failure = "the history window dropped under the kept-on-top window while its file dialog was up\n" +
                      stackingText().toStdString();
        } else if (!stackedAbove(*dialog->windowHandle(), *subtitle.windowHandle())) {
            failure = "the file dialog is under the kept-on-top window\n" + stackingText().toStdString();
        }
        if (dialog != nullptr) QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    QtFilePanel panel;
    panel.runOpenPanel(FilePanel::OpenRequest{.title = "导入音频", .prompt = "导入", .allowedType = FilePanel::ContentType::audio});
    if (!failure.empty()) {
        std::printf("FAIL: %s\n", failure.c_str());
        return 1;
    }
    std::printf("ok: the history window and its file dialog stayed above the kept-on-top window\n");
    return 0;
}
