/*
 * Holds one pending window move for the whole application. arm() records the window and press
 * point and installs an application-wide event filter; the filter then either hands both to
 * starter() once the pointer has gone far enough, or drops them. Either way the filter is removed,
 * so it costs nothing between presses.
 */
#include "App/Views/Window/PendingWindowMove.hpp"

#include <QApplication>
#include <QMouseEvent>

#include "App/Desktop/QtX11WindowStates.hpp"

namespace lumenvale {

PendingWindowMove& PendingWindowMove::shared() {
    // Owned by the application object, so it goes with it.
    static QPointer<PendingWindowMove> instance;
    // The QPointer goes null when the application object deletes its child, so a later application
    // object gets a new instance.
    if (instance == nullptr) {
        instance = new PendingWindowMove();
        instance->setParent(qApp);
    }
    return *instance;
}

std::function<void(QWindow&, QPointF)>& PendingWindowMove::starter() {
    static std::function<void(QWindow&, QPointF)> start = [](QWindow& window, QPointF pressed) {
        // Qt's own move starts from where the pointer is now, past the drag distance: the window would lag behind.
        if (!QtX11WindowStates::startMove(window, pressed)) window.startSystemMove();
    };
    return start;
}

void PendingWindowMove::arm(QWindow* window, QPointF globalPress) {
    if (window == nullptr) return;
    PendingWindowMove& pending = shared();
    pending.window_ = window;
    pending.press_ = globalPress;
    if (!pending.armed_) qApp->installEventFilter(&pending);
    pending.armed_ = true;
}

bool PendingWindowMove::isArmed() { return shared().armed_; }

void PendingWindowMove::disarm() {
    if (!armed_) return;
    armed_ = false;
    window_ = nullptr;
    qApp->removeEventFilter(this);
}

bool PendingWindowMove::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The button came up without a release passing through here, so the move is dropped.
            if (!mouse->buttons().testFlag(Qt::LeftButton)) {
                disarm();
                break;
            }
            // Horizontal and vertical travel are added: with a drag distance of 10, (6, 3) still
            // waits and (6, 4) starts the move.
            if ((mouse->globalPosition() - press_).manhattanLength() < QApplication::startDragDistance()) break;
            // Copied first because disarm() clears window_; press_ survives it.
            QPointer<QWindow> window = window_;
            disarm();
            if (window != nullptr && starter()) starter()(*window, press_);
            break;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ApplicationDeactivate:
            disarm();
            break;
        default:
            break;
    }
    // The filter only watches: every event still reaches its receiver.
    return false;
}

}  // namespace lumenvale
