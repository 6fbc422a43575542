#pragma once
#include <QApplication>
#include <QCoreApplication>

namespace lumenvale::testing {

// The process's Qt application on the offscreen platform, made on first use and kept to the end: fonts and
// painting need one, and a process may hold only one.
inline void ensureOffscreenQtApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "LumenvaleQtTests";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

}  // namespace lumenvale::testing
