/*
 * Turns a left press on the widget into a system move of its window's transient parent, or of the
 * window itself when it has none; other buttons get QWidget's handling.
 */
#include "App/Views/ParentWindowDragBackground.hpp"

#include <QMouseEvent>
#include <QWindow>

namespace lumenvale {

QWindow* ParentWindowDragBackground::windowToMove() const {
    QWindow* own = window()->windowHandle();
    if (own == nullptr) return nullptr;
    return own->transientParent() != nullptr ? own->transientParent() : own;
}

void ParentWindowDragBackground::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (QWindow* target = windowToMove()) target->startSystemMove();
    event->accept();
}

}  // namespace lumenvale
