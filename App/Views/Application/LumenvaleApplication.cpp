/*
 * Picks Qt's display platform, builds the application object and funnels the ways of quitting into
 * one request. chooseDisplayPlatform() must run first, since Qt reads QT_QPA_PLATFORM while the
 * object is constructed. After that, events pass through notify() to the event hook, which may
 * keep them from Qt and turns a Quit event into requestQuit(). Signals reach the same method by a
 * pipe: the handler writes a byte, a socket notifier wakes the event loop, and ordinary code there
 * does the rest. The finishing_ flag makes the end happen once, however many requests arrive.
 */
#include "App/Views/Application/LumenvaleApplication.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStringList>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Icons/LumenvaleAppIcon.hpp"
#include "Core/Diagnostics/BuildInfo.hpp"
#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale {

namespace {

// Read end and write end; the signal handler only writes one byte.
std::array<int, 2> lumenvaleApplicationSignalPipe{-1, -1};

// An unset variable reads as an empty string, because building a std::string from a null pointer
// is undefined; callers therefore treat unset and empty alike.
std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool xDisplayReachable() {
    if (environmentText("DISPLAY").empty()) return false;
    // xcb_connect never returns null: a failure shows only in the error state, and even a failed
    // connection has to be disconnected to free it.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return connected;
}

// The compositor's socket, found as libwayland-client finds it: WAYLAND_DISPLAY names it, relative to
// XDG_RUNTIME_DIR unless absolute. Only a set WAYLAND_DISPLAY counts: that is how a Wayland session says it is one.
bool waylandDisplayReachable() {
    const std::string name = environmentText("WAYLAND_DISPLAY");
    if (name.empty()) return false;
    std::string path = name;
    if (!name.starts_with('/')) {
        const std::string runtime = environmentText("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    // The terminator needs a byte too: with the 108 bytes Linux gives sun_path, a path of 107
    // characters passes and one of 108 is refused.
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Connecting tests more than the file's existence: a socket left behind by a compositor that
    // ended refuses the connection.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Whether Qt can load one of these platform plugins: from its own plugin folder or one QT_PLUGIN_PATH or
// QT_QPA_PLATFORM_PLUGIN_PATH adds.
bool platformPluginInstalled(std::initializer_list<const char*> files) {
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms")};
    for (const QString& folder : qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts))
        folders.append(folder + QStringLiteral("/platforms"));
    // These folders hold the plugins directly, so nothing is appended, while "/a:/b" in
    // QT_PLUGIN_PATH gives "/a/platforms" and "/b/platforms".
    folders.append(qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts));
    for (const QString& folder : folders)
        for (const char* file : files)
            if (QFileInfo(folder + u'/' + QLatin1StringView(file)).isFile()) return true;
    return false;
}

// May interrupt any code, so it calls only write(), which is async-signal-safe, and restores errno
// for the code it interrupted. With the pipe full, the non-blocking write fails at once; the lost
// byte does not matter, as those waiting already wake the reader.
extern "C" void lumenvaleApplicationOnSignal(int number) {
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
    Accessibility::install();
}

LumenvaleApplication::~LumenvaleApplication() = default;

DisplayPlatformChoice LumenvaleApplication::chooseDisplayPlatform() {
    DisplayPlatformFacts facts;
    facts.requested = environmentText("QT_QPA_PLATFORM");
    facts.xDisplayReachable = xDisplayReachable();
    facts.waylandDisplayReachable = waylandDisplayReachable();
    facts.xcbPluginInstalled = platformPluginInstalled({"libqxcb.so"});
    // Either file is enough to count the Wayland plugin as installed.
    facts.waylandPluginInstalled = platformPluginInstalled({"libqwayland-generic.so", "libqwayland-egl.so"});
    DisplayPlatformChoice choice = DisplayPlatformChoice::choose(facts);
    // Replaces a value already set; without a platform to set, the user's own variable stays as it
    // is.
    if (choice.platformToSet) ::setenv("QT_QPA_PLATFORM", choice.platformToSet->c_str(), 1);
    LumenvaleLog::app().notice(
        "Lumenvale: display platform " +
        std::string(choice.outcome == DisplayPlatformChoice::Outcome::refuse ? "none usable"
                    : choice.platformToSet                                   ? *choice.platformToSet
                                                                             : "as QT_QPA_PLATFORM names it") +
        " (requested '" + facts.requested + "', X display " + (facts.xDisplayReachable ? "reachable" : "unreachable") +
        ", Wayland display " + (facts.waylandDisplayReachable ? "reachable" : "unreachable") + ", Wayland plugin " +
        (facts.waylandPluginInstalled ? "installed" : "missing") + ")");
    return choice;
}

// The prefix also matches variants such as "wayland-egl". Qt knows the name only once the
// application object exists.
bool LumenvaleApplication::isNativeWayland() { return QGuiApplication::platformName().startsWith(u"wayland"); }

QMessageBox* LumenvaleApplication::showNativeWaylandNotice(QWidget* above) {
    const QString text = QString::fromUtf8(DisplayPlatformChoice::nativeWaylandNotice.data(),
                                           static_cast<qsizetype>(DisplayPlatformChoice::nativeWaylandNotice.size()));
    LumenvaleLog::app().notice("Lumenvale: running as a native Wayland client");
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Lumenvale"), text, QMessageBox::Ok, above);
    // The box deletes itself when closed, so the returned pointer is good only until then.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

// Without a handler the quit goes ahead at once. Once finishing has begun, the handler is not
// asked again.
void LumenvaleApplication::requestQuit() {
    if (finishing_) return;
    if (!quitHandler_ || quitHandler_()) finishQuit();
}

void LumenvaleApplication::finishQuit() {
    if (finishing_) return;
    finishing_ = true;
    // exit() ends the loop without another Quit event, which notify() would turn back into a request.
    QCoreApplication::exit(0);
}

void LumenvaleApplication::installTerminationSignals() {
    // The notifier doubles as the mark that the signals are installed, so a second call makes no
    // second pipe.
    if (signalNotifier_ != nullptr) return;
    int fds[2];
    // Non-blocking at both ends: the handler never hangs on a full pipe, and the draining read
    // stops at an empty one. Close-on-exec keeps the pipe out of programs started from here.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        LumenvaleLog::app().error("Lumenvale: no signal pipe; SIGTERM and SIGINT end the process at once");
        return;
    }
    // Stored before the handlers are installed, so that a signal arriving right after finds a
    // valid descriptor.
    lumenvaleApplicationSignalPipe = {fds[0], fds[1]};
    struct sigaction action {};
    action.sa_handler = lumenvaleApplicationOnSignal;
    sigemptyset(&action.sa_mask);
    // Lets many system calls a signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    signalNotifier_ = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { readTerminationSignal(); });
}

void LumenvaleApplication::readTerminationSignal() {
    char buffer[16];
    // Emptied fully, or the notifier would fire again for the bytes left. Three quick signals
    // leave three bytes: one read takes them, the next fails, and a single quit request follows.
    // The byte values are not looked at.
    while (::read(lumenvaleApplicationSignalPipe[0], buffer, sizeof buffer) > 0) {
    }
    LumenvaleLog::app().notice("Lumenvale: termination signal received; quitting");
    requestQuit();
}

bool LumenvaleApplication::notify(QObject* receiver, QEvent* event) {
    // Returning true here skips Qt's delivery altogether, so neither event filters nor the
    // receiver see the event.
    if (eventHook_.handle(receiver, event)) return true;
    return QApplication::notify(receiver, event);
}

}  // namespace lumenvale
