#pragma once
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>
#include <functional>

namespace lumenvale {

// A window move asked for by a left press on a background. The desktop's move starts only once the pointer has
// travelled the drag distance with the button still held: a press and release in place (a touchpad tap, a
// synthetic click) moves nothing and leaves no move behind waiting for a button that is already up. GUI thread only.
class PendingWindowMove final : public QObject {
public:
    // Arms a move of `window` for a press at `globalPress`; a later press replaces it.
    static void arm(QWindow* window, QPointF globalPress);
    static bool isArmed();
    // What starts the desktop's move from the global point pressed, so the spot pressed stays under the pointer;
    // tests put a recorder here.
    static std::function<void(QWindow&, QPointF pressed)>& starter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static PendingWindowMove& shared();
    void disarm();

    QPointer<QWindow> window_;
    QPointF press_;
    bool armed_ = false;
};

}  // namespace lumenvale
