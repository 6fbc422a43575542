#pragma once
#include <QApplication>

namespace lumenvale {

// The application object of the windowed application. Closing the last window never quits it: the windows only
// hide, and the status item stays.
class LumenvaleApplication final : public QApplication {
    Q_OBJECT

public:
    LumenvaleApplication(int& argc, char** argv);

    // Whether Qt will find a display to open. Qt aborts when it cannot; asking first lets the program explain
    // itself and exit.
    static bool canOpenDisplay();
    // The one line the program prints when it cannot.
    static constexpr const char* noDisplayMessage =
        "Lumenvale：无法连接到图形显示（请检查 DISPLAY 或 WAYLAND_DISPLAY），窗口程序未启动。";
};

}  // namespace lumenvale
