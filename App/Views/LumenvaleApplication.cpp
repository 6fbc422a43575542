/*
 * Sets up the application object and routes the different ways of quitting into one request. The
 * event hook and the termination signals both end in requestQuit(), which asks the quit handler,
 * and finishQuit() then leaves the event loop. Signals take a detour through a pipe, because
 * little may be done inside a signal handler: the handler writes a byte, and a socket notifier
 * wakes the event loop to act on it. The display check stands apart and only reads the environment
 * and tries an X connection.
 */
#include "App/Views/LumenvaleApplication.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "App/Views/LumenvaleAppIcon.hpp"
#include "Core/Diagnostics/BuildInfo.hpp"
#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale {

namespace {

// Read end and write end; the signal handler only writes one byte.
std::array<int, 2> lumenvaleApplicationSignalPipe{-1, -1};

// Runs at an arbitrary point of the program, so it is limited to write(), which is
// async-signal-safe; logging, allocation or Qt calls do not belong here.
extern "C" void lumenvaleApplicationOnSignal(int number) {
    // write() may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(lumenvaleApplicationSignalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

LumenvaleApplication::LumenvaleApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Lumenvale"));
    // The installed desktop entry's name: desktops match windows to it (Wayland's app id, startup notification).
    setDesktopFileName(QString::fromStdString(BuildInfo::bundleIdentifier()));
    setWindowIcon(LumenvaleAppIcon::icon());
    setQuitOnLastWindowClosed(false);
    eventHook_.setQuitRequest([this] { requestQuit(); });
}

LumenvaleApplication::~LumenvaleApplication() = default;

// Decides from the environment where it can. With no platform chosen and WAYLAND_DISPLAY set, the
// answer is yes without a connection; with only DISPLAY set, or with xcb chosen, an X connection
// is actually tried.
bool LumenvaleApplication::canOpenDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view chosen = platform != nullptr ? platform : "";
    // Platforms that need no display server (offscreen, minimal, vnc) are Qt's own business.
    if (!chosen.empty() && !chosen.starts_with("xcb") && !chosen.starts_with("wayland")) return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!chosen.starts_with("xcb") && wayland != nullptr && *wayland != '\0') return true;
    const char* display = std::getenv("DISPLAY");
    if (chosen.starts_with("wayland") || display == nullptr || *display == '\0') return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns an object even when it fails, and that object has to be released too.
    xcb_disconnect(connection);
    return connected;
}

void LumenvaleApplication::requestQuit() {
    if (finishing_) return;
    // Without a handler the quit goes ahead. A handler that answers false holds it back, and
    // finishQuit() can still be called later to complete it.
    if (!quitHandler_ || quitHandler_()) finishQuit();
}

void LumenvaleApplication::finishQuit() {
    if (finishing_) return;
    // Set before exit(), so that further requests during shutdown neither ask the handler again
    // nor exit twice.
    finishing_ = true;
    // exit() ends the loop without another Quit event, which notify() would turn back into a request.
    QCoreApplication::exit(0);
}

void LumenvaleApplication::installTerminationSignals() {
    if (signalNotifier_ != nullptr) return;
    int fds[2];
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the draining loop
    // stops once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        LumenvaleLog::app().error("Lumenvale: no signal pipe; SIGTERM and SIGINT end the process at once");
        return;
    }
    // The pipe must be in place before the handlers are installed, since a signal may arrive right
    // after sigaction().
    lumenvaleApplicationSignalPipe = {fds[0], fds[1]};
    struct sigaction action {};
    action.sa_handler = lumenvaleApplicationOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    signalNotifier_ = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { readTerminationSignal(); });
}

void LumenvaleApplication::readTerminationSignal() {
    char buffer[16];
    // Empties the pipe, so several signals that arrive together lead to one quit request and the
    // notifier does not fire again for old bytes.
    while (::read(lumenvaleApplicationSignalPipe[0], buffer, sizeof buffer) > 0) {
    }
    LumenvaleLog::app().notice("Lumenvale: termination signal received; quitting");
    requestQuit();
}

bool LumenvaleApplication::notify(QObject* receiver, QEvent* event) {
    // The hook sees each event before its receiver does; an event it handles goes no further and
    // is reported as processed.
    if (eventHook_.handle(receiver, event)) return true;
    return QApplication::notify(receiver, event);
}

}  // namespace lumenvale
