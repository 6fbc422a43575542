#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include <QPointF>

class QWindow;
struct xcb_connection_t;

namespace lumenvale {

// The X11 window-manager states Qt offers no flag for, set through the xcb connection of Qt's native interface.
// Without an X11 connection (Wayland, offscreen) every call does nothing.
namespace QtX11WindowStates {
// Adds or removes an _NET_WM_STATE atom ("_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR") of a mapped window.
void setState(QWindow& window, std::string_view atom, bool on);
// On every workspace, or back on the current one.
void setSticky(QWindow& window, bool sticky);
bool isAvailable();
// Qt's own connection to the X server, or null without one.
xcb_connection_t* connection();
// The atom of `name`, made when the server does not know it yet; 0 when the server does not answer.
std::uint32_t atom(xcb_connection_t* connection, std::string_view name);
// The client windows bottom to top as the window manager stacks them; empty without an X11 connection or a window
// manager that publishes the order.
std::vector<std::uint32_t> stackingOrder();
// Hands a move of the window to the window manager as if it began at `pressed` (global, in Qt's coordinates), while
// the left button is held; false without an X11 connection.
bool startMove(QWindow& window, QPointF pressed);
}  // namespace QtX11WindowStates

}  // namespace lumenvale
