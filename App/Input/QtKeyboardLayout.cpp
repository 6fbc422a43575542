/*
 * Builds a layout from the X server's keymap and state when Qt runs on X11 with a connection, and
 * from empty names otherwise. A failed X11 step yields null, which leads to that same fallback.
 */
#include "App/Input/QtKeyboardLayout.hpp"

#include <xkbcommon/xkbcommon-x11.h>

#include <QGuiApplication>

#include "App/Input/XkbKeyboardLayout.hpp"

namespace lumenvale {

namespace {

std::unique_ptr<KeyboardLayout> qtKeyboardLayoutFromX11(xcb_connection_t* connection) {
    // The extension has to be set up on this connection before the other xkb_x11 calls; zero means
    // failure.
    if (xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 0) {
        return nullptr;
    }
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) return nullptr;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) return nullptr;
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }
    // The state starts from what the device reports now, including its active group. On failure,
    // the keymap and context made so far are released here.
    xkb_state* state = xkb_x11_state_new_from_device(keymap, connection, device);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        return nullptr;
    }
    // From here on this function releases none of the three; they go to the layout object.
    return std::make_unique<XkbKeyboardLayout>(context, keymap, state);
}

}  // namespace

std::unique_ptr<KeyboardLayout> QtKeyboardLayout::current() {
    if (auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        // The offscreen platform answers as X11 too, without a connection.
        if (xcb_connection_t* connection = x11->connection()) {
            if (auto layout = qtKeyboardLayoutFromX11(connection)) return layout;
        }
    }
    return XkbKeyboardLayout::fromNames({});
}

}  // namespace lumenvale
