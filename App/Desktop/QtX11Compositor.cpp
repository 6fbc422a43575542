#include "App/Desktop/QtX11Compositor.hpp"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "App/Desktop/QtX11WindowStates.hpp"

namespace lumenvale {

namespace {

// The screen number the connection was opened on ($DISPLAY's ".n"), whose roots and selections are ours.
int qtX11CompositorScreenNumber() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    return screen;
}

xcb_window_t qtX11CompositorRoot(xcb_connection_t* connection, int screen) {
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && roots.rem > 1; ++i) xcb_screen_next(&roots);
    return roots.data->root;
}

bool qtX11CompositorOwned(xcb_connection_t* connection, xcb_atom_t selection) {
    auto* reply = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply != nullptr && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

void repaintShownWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) window->update();
    }
}

}  // namespace

QtX11Compositor::QtX11Compositor() : DesktopCompositor(true) {
    xcb_connection_t* connection = QtX11WindowStates::connection();
    if (connection == nullptr) return;
    const int screen = qtX11CompositorScreenNumber();
    selection_ = QtX11WindowStates::atom(connection, "_NET_WM_CM_S" + std::to_string(screen));
    if (selection_ == XCB_ATOM_NONE) return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (xfixes != nullptr && xfixes->present) {
        // A client states the version it speaks before its first XFixes request; Qt has, a second time is harmless.
        std::free(xcb_xfixes_query_version_reply(
            connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        selectionNotifyType_ = static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        xcb_xfixes_select_selection_input(connection, qtX11CompositorRoot(connection, screen), selection_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        QCoreApplication::instance()->installNativeEventFilter(this);
        watching_ = true;
    }
    // Read after asking for the changes, so none falls between.
    setActive(qtX11CompositorOwned(connection, selection_));
}

QtX11Compositor::~QtX11Compositor() {
    if (watching_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

QtX11Compositor& QtX11Compositor::shared() {
    static auto* compositor = new QtX11Compositor;
    return *compositor;
}

bool QtX11Compositor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != selectionNotifyType_) return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != selection_) return false;
    ownerChanged(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE);
    // Qt follows the same selection for itself.
    return false;
}

void QtX11Compositor::ownerChanged(bool owned) {
    if (owned == isActive().get()) return;
    setActive(owned);
    repaintShownWindows();
    // A compositor takes the selection first and redirects the windows just after; a repaint that reached the
    // screen before the redirection was copied without its alpha, so the windows repaint once more after it.
    QTimer::singleShot(500, QCoreApplication::instance(), [] { repaintShownWindows(); });
}

}  // namespace lumenvale
