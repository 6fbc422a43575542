#pragma once
#include <QAbstractNativeEventFilter>
#include <cstdint>

#include "App/Desktop/DesktopCompositor.hpp"

namespace lumenvale {

// The compositing manager of the X screen the program runs on, followed through the owner of its `_NET_WM_CM_S<n>`
// selection: the XFixes extension reports each new owner and the owner's end. When the compositor arrives or leaves,
// every shown top-level window repaints whole: a compositor that arrives starts from what the screen showed, where
// the window's clear pixels had lost their alpha, and a partial repaint would leave old text there. Other platforms
// (Wayland, offscreen) always composite. Main thread only.
class QtX11Compositor final : public DesktopCompositor, private QAbstractNativeEventFilter {
public:
    QtX11Compositor();
    ~QtX11Compositor() override;

    // The watcher of the application's display, made at its first use.
    static QtX11Compositor& shared();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void ownerChanged(bool owned);

    std::uint32_t selection_ = 0;
    std::uint8_t selectionNotifyType_ = 0;
    bool watching_ = false;
};

}  // namespace lumenvale
