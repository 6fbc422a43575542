/*
 * Turns a left press on this widget into a pending move of the parent window, or of its own window
 * without a parent; PendingWindowMove decides later whether the move starts.
 */
#include "App/Views/Window/ParentWindowDragBackground.hpp"
#include "App/Views/Window/PendingWindowMove.hpp"

#include <QMouseEvent>
#include <QWindow>

namespace lumenvale {

QWindow* ParentWindowDragBackground::windowToMove() const {
    QWindow* own = window()->windowHandle();
    // No native window exists yet; arm() ignores the null.
    if (own == nullptr) return nullptr;
    return own->transientParent() != nullptr ? own->transientParent() : own;
}

void ParentWindowDragBackground::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    PendingWindowMove::arm(windowToMove(), event->globalPosition());
    event->accept();
}

}  // namespace lumenvale
