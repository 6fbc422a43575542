#pragma once
#include <QApplication>
#include <functional>

#include "App/Desktop/DisplayPlatformChoice.hpp"
#include "App/Views/Application/LumenvaleEventHook.hpp"

class QMessageBox;
class QSocketNotifier;
class QWidget;

namespace lumenvale {

// The application object of the windowed application. Closing the last window never quits it: the windows only
// hide, and the status item stays. It sees every key press before shortcuts and widgets do (the in-app
// shortcuts), and every request to quit: the menus, the desktop's quit request, SIGTERM and SIGINT all ask the
// quit handler first.
class LumenvaleApplication final : public QApplication {
    Q_OBJECT

public:
    // True: quit now. False: the handler calls finishQuit() once it is ready.
    using QuitHandler = std::function<bool()>;

    LumenvaleApplication(int& argc, char** argv);
    ~LumenvaleApplication() override;

    // Chooses Qt's display platform before the application object exists, and sets QT_QPA_PLATFORM for it. Qt aborts
    // when it cannot open the platform it picked; choosing first lets the program explain itself and exit.
    static DisplayPlatformChoice chooseDisplayPlatform();
    // The windows are native Wayland ones (no keep-on-top, placement or screen reading).
    static bool isNativeWayland();
    // Says, in a box that nothing waits on, what a native Wayland window cannot do. The box belongs to `above` (the
    // subtitle window, once shown), so that it opens over it rather than under it.
    static QMessageBox* showNativeWaylandNotice(QWidget* above);

    // Runs before Qt delivers any event (the in-app shortcuts, the Quit event).
    LumenvaleEventHook& eventHook() { return eventHook_; }
    void setQuitHandler(QuitHandler handler) { quitHandler_ = std::move(handler); }
    // Every quit path comes here.
    void requestQuit();
    // Ends the event loop; aboutToQuit follows.
    void finishQuit();
    // SIGTERM and SIGINT become quit requests (through a pipe the handler only writes to).
    void installTerminationSignals();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void readTerminationSignal();

    LumenvaleEventHook eventHook_;
    QuitHandler quitHandler_;
    QSocketNotifier* signalNotifier_ = nullptr;
    bool finishing_ = false;
};

}  // namespace lumenvale
