#include "App/Views/Application/MouseActivityTracker.hpp"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>

namespace lumenvale {

MouseActivityTracker::MouseActivityTracker(std::function<void()> onEnteredOrMoved, std::function<void()> onExited,
                                           QWidget* parent)
    : QWidget(parent), onEnteredOrMoved_(std::move(onEnteredOrMoved)), onExited_(std::move(onExited)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    watchWindow();
}

void MouseActivityTracker::setCallbacks(std::function<void()> onEnteredOrMoved, std::function<void()> onExited) {
    onEnteredOrMoved_ = std::move(onEnteredOrMoved);
    onExited_ = std::move(onExited);
    watchWindow();
}

bool MouseActivityTracker::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange || event->type() == QEvent::WinIdChange) {
        watchWindow();
    }
    return QWidget::event(event);
}

void MouseActivityTracker::watchWindow() {
    QWindow* handle = window()->windowHandle();
    if (handle == watched_) return;
    if (watched_ != nullptr) watched_->removeEventFilter(this);
    watched_ = handle;
    if (watched_ != nullptr) watched_->installEventFilter(this);
}

bool MouseActivityTracker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_) return false;
    switch (event->type()) {
        case QEvent::Enter: pointerAt(static_cast<QEnterEvent*>(event)->position(), true); break;
        case QEvent::MouseMove: pointerAt(static_cast<QMouseEvent*>(event)->position(), false); break;
        case QEvent::Leave: pointerLeft(); break;
        // A move by the window manager ends with no enter of its own (X11 drops the one after its grab): where the
        // pointer rests once the window has moved says whether it is inside.
        case QEvent::Move: pointerAt(window()->mapFromGlobal(QCursor::pos()).toPointF(), true); break;
        default: break;
    }
    return false;
}

void MouseActivityTracker::pointerAt(const QPointF& windowPosition, bool entered) {
    if (!isVisible()) return;
    const QPointF local = mapFrom(window(), windowPosition);
    if (!rect().contains(local.toPoint())) {
        pointerLeft();
        return;
    }
    // The window repeats its pointer position (an enter followed by a synthetic move to the same spot): that is
    // no movement. An enter always counts: the leave before it may never have come (a move by the window manager).
    if (inside_ && local == lastPosition_ && !entered) return;
    inside_ = true;
    lastPosition_ = local;
    if (onEnteredOrMoved_) onEnteredOrMoved_();
}

void MouseActivityTracker::pointerLeft() {
    if (!inside_) return;
    inside_ = false;
    if (onExited_) onExited_();
}

}  // namespace lumenvale
