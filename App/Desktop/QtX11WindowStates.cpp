/*
 * Talks to the X window manager over Qt's own xcb connection, by sending client messages to the
 * root window and reading properties kept there. The calls that take a window fetch the connection
 * first and give up when it is null. atom() turns names into the numbers that messages and
 * properties need, and waits for the server on each call. setSticky() builds on setState() and
 * then sends a desktop request of its own. State changes and moves are requests only: nothing here
 * waits to learn whether the window manager carried them out.
 */
#include "App/Desktop/QtX11WindowStates.hpp"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace lumenvale {

// The application object must exist before Qt can be asked, and its X11 interface is null when Qt
// runs on another platform plugin.
xcb_connection_t* QtX11WindowStates::connection() {
    auto* application = qGuiApp;
    if (application == nullptr) return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The length travels with the name, so the view need not end in a null character. Caches nothing:
// a repeated name costs another round trip.
std::uint32_t QtX11WindowStates::atom(xcb_connection_t* connection, std::string_view name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    auto* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

namespace {

xcb_window_t rootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Window-manager requests go to the root window as client messages (EWMH).
void sendToWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                         std::uint32_t data0, std::uint32_t data1) {
    // Zeroed first, so data32[4], which is not set below, goes out as 0.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = data0;
    event.data.data32[1] = data1;
    event.data.data32[2] = 0;
    event.data.data32[3] = 1;  // a normal application
    // The window manager listens on the root with these substructure masks, which is how an event
    // sent there reaches it.
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // xcb only queues requests; without the flush the message could wait until something else is
    // sent.
    xcb_flush(connection);
}

}  // namespace

bool QtX11WindowStates::isAvailable() { return connection() != nullptr; }

bool QtX11WindowStates::startMove(QWindow& window, QPointF pressed) {
    auto* xcb = connection();
    if (xcb == nullptr) return false;
    // X11 counts device pixels. At a ratio of 1.5 a press at (100.4, 50) becomes (150.6, 75) and
    // is sent as 151, 75.
    const QPointF device = pressed * window.devicePixelRatio();
    constexpr std::uint32_t move = 8;  // _NET_WM_MOVERESIZE_MOVE
    constexpr std::uint32_t leftButton = 1;
    constexpr std::uint32_t application = 1;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = atom(xcb, "_NET_WM_MOVERESIZE");
    event.data.data32[0] = static_cast<std::uint32_t>(std::lround(device.x()));
    event.data.data32[1] = static_cast<std::uint32_t>(std::lround(device.y()));
    event.data.data32[2] = move;
    event.data.data32[3] = leftButton;
    event.data.data32[4] = application;
    // The press's implicit grab would keep the pointer from the window manager.
    xcb_ungrab_pointer(xcb, XCB_CURRENT_TIME);
    xcb_send_event(xcb, 0, rootOf(xcb), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(xcb);
    // True says the request was sent, not that the window manager began a move.
    return true;
}

void QtX11WindowStates::setState(QWindow& window, std::string_view name, bool on) {
    auto* xcb = connection();
    if (xcb == nullptr) return;
    // winId() creates the native window if the QWindow has none yet.
    const auto id = static_cast<xcb_window_t>(window.winId());
    constexpr std::uint32_t remove = 0;
    constexpr std::uint32_t add = 1;
    sendToWindowManager(xcb, id, atom(xcb, "_NET_WM_STATE"), on ? add : remove, atom(xcb, name));
}

void QtX11WindowStates::setSticky(QWindow& window, bool sticky) {
    auto* xcb = connection();
    if (xcb == nullptr) return;
    setState(window, "_NET_WM_STATE_STICKY", sticky);
    // Window managers that know desktops but not the sticky state read the desktop number; all ones is "every".
    const auto id = static_cast<xcb_window_t>(window.winId());
    constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;
    if (sticky) {
        sendToWindowManager(xcb, id, atom(xcb, "_NET_WM_DESKTOP"), everyDesktop, 0);
    } else {
        // Leaving the sticky state needs a concrete desktop, so the current one is read from the
        // root. The final 1 asks for one 32-bit unit, the 4 bytes checked below; with no usable
        // reply the window goes to desktop 0.
        auto cookie = xcb_get_property(xcb, 0, rootOf(xcb), atom(xcb, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
        auto* reply = xcb_get_property_reply(xcb, cookie, nullptr);
        std::uint32_t current = 0;
        if (reply != nullptr && xcb_get_property_value_length(reply) >= 4) {
            current = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        }
        std::free(reply);
        sendToWindowManager(xcb, id, atom(xcb, "_NET_WM_DESKTOP"), current, 0);
    }
}

std::vector<std::uint32_t> QtX11WindowStates::stackingOrder() {
    std::vector<std::uint32_t> order;
    auto* xcb = connection();
    if (xcb == nullptr) return order;
    const xcb_atom_t stacking = atom(xcb, "_NET_CLIENT_LIST_STACKING");
    if (stacking == XCB_ATOM_NONE) return order;
    // Counted in 32-bit units, so the request covers up to 4096 ids, or 16384 bytes, starting from
    // the bottom window.
    constexpr std::uint32_t mostWindows = 4096;
    auto cookie = xcb_get_property(xcb, 0, rootOf(xcb), stacking, XCB_ATOM_WINDOW, 0, mostWindows);
    auto* reply = xcb_get_property_reply(xcb, cookie, nullptr);
    if (reply == nullptr) return order;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes are three ids. A property that is not set has length 0 and
    // gives an empty list.
    const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_window_t));
    // `ids` points into the reply, so the copy must be made before the reply is freed.
    order.assign(ids, ids + std::max(0, count));
    std::free(reply);
    return order;
}

}  // namespace lumenvale
