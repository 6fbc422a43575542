#include "App/Views/LumenvaleApplication.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace lumenvale {

LumenvaleApplication::LumenvaleApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Lumenvale"));
    setDesktopFileName(QStringLiteral("lumenvale"));
    setQuitOnLastWindowClosed(false);
}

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
    xcb_disconnect(connection);
    return connected;
}

}  // namespace lumenvale
