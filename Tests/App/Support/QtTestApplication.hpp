#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <functional>

#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale::testing {

// The one QApplication of the Qt test program, on the offscreen platform with a common desktop's 1920 × 1080
// primary screen (windows are kept on their screen, and the platform's own is only 800 × 800), a 1600 × 1000
// second monitor to its right, beyond it a 640 × 360 one (1280 × 720 at a scale factor of 2), an 800 × 500 one
// (1600 × 1000 at a scale factor of 2) and an 853 × 480 one (1280 × 720 at a font DPI of 144, which Qt turns into a
// scale factor of 1.5), with the kit's accessibility installed as the program installs it.
// Never destroyed: at exit Qt's own globals (the pointing devices) may already be gone.
inline QApplication& qtTestApplication() {
    static int argc = 1;
    static char name[] = "LumenvaleQtTests";
    static char* argv[] = {name, nullptr};
#ifdef LUMENVALE_FIXTURES_DIR
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" LUMENVALE_FIXTURES_DIR "/offscreen-desktop-screen.json");
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    static auto* application = [] {
        auto* made = new QApplication(argc, argv);
        Accessibility::install();
        return made;
    }();
    return *application;
}

// Runs the event loop until `done` holds or `milliseconds` have passed; answers `done`. The limit only ends a wait
// that would fail anyway, so it is sized for a sanitizer build on a heavily loaded machine.
inline bool processEventsUntil(const std::function<bool()>& done, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// The test desktop's screen named `name` ("desktop", "second", "small": 1280 × 720 at scale 2, "zoomed": 1600 × 1000
// at scale 2, "textdpi144": 1280 × 720 at a font DPI of 144), or null. QGuiApplication::screens() lists them by name.
inline QScreen* testScreen(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) return screen;
    }
    return nullptr;
}

}  // namespace lumenvale::testing
