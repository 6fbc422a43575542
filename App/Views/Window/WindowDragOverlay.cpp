/*
 * Filters the application's events to start window moves from left presses on the content around
 * the overlay. eventFilter() narrows a press by window, widget tree and position, then
 * isEnabledControl() and takesPress() decide whether it is taken. A taken press arms
 * PendingWindowMove and goes no further.
 */
#include "App/Views/Window/WindowDragOverlay.hpp"
#include "App/Views/Window/PendingWindowMove.hpp"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVariant>
#include <QWindow>

namespace lumenvale {

namespace {
constexpr char dragOverlayControlProperty[] = "lumenvaleDragOverlayControl";
}  // namespace

WindowDragOverlay::WindowDragOverlay(double excludedTrailingWidth, QWidget* parent)
    : QWidget(parent), excludedTrailingWidth_(excludedTrailingWidth) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    qApp->installEventFilter(this);
}

WindowDragOverlay::~WindowDragOverlay() { qApp->removeEventFilter(this); }

bool WindowDragOverlay::takesPress(double x, double width, double excludedTrailingWidth, bool onEnabledControl) {
    // With a width of 400 and 100 excluded, x = 299 is taken and x = 300 is not.
    return !onEnabledControl && x < width - excludedTrailingWidth;
}

void WindowDragOverlay::markAsControl(QWidget& widget) { widget.setProperty(dragOverlayControlProperty, true); }

bool WindowDragOverlay::isEnabledControl(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const bool control = qobject_cast<const QAbstractButton*>(w) != nullptr ||
                             qobject_cast<const QAbstractSlider*>(w) != nullptr ||
                             qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
                             qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QLineEdit*>(w) != nullptr ||
                             w->property(dragOverlayControlProperty).toBool();
        // The nearest control decides: a disabled button inside an enabled marked widget gives
        // false, so a press on it can move the window.
        if (control) return w->isEnabled();
        // A dialog can have a parent widget in another window; stopping here keeps that window's
        // controls out of the answer.
        if (w->isWindow()) break;
    }
    return false;
}

bool WindowDragOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !isVisible() || !watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || target->window() != window() || target == window()) return false;
    // Only the overlay's parent and the widgets below it count as content the overlay lies over.
    if (parentWidget() == nullptr || !(parentWidget() == target || parentWidget()->isAncestorOf(target))) return false;
    // The event's own position is relative to the pressed widget, so the global one is mapped into
    // the overlay.
    const QPointF local = mapFromGlobal(mouse->globalPosition());
    if (!rect().contains(local.toPoint())) return false;
    if (!takesPress(local.x(), width(), excludedTrailingWidth_, isEnabledControl(target))) return false;
    PendingWindowMove::arm(window()->windowHandle(), mouse->globalPosition());
    return true;
}

}  // namespace lumenvale
