#pragma once
#include <QApplication>
#include <QByteArray>

namespace lumenvale::testing {

// The one QApplication of a Qt test program, on the offscreen platform, made on first use.
inline QApplication& qtOffscreenApplication() {
    static int argc = 1;
    static char name[] = "LumenvaleQtTests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

}  // namespace lumenvale::testing
