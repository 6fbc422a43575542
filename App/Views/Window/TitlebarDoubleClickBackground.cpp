/*
 * Turns left presses on a title band into window actions. Each handler passes its click count to
 * actionFor(), which weighs it with the full-screen state and the desktop's preference, and
 * perform() carries out the answer on the top-level window. Other buttons keep QWidget's own
 * handling.
 */
#include "App/Views/Window/TitlebarDoubleClickBackground.hpp"

#include <QMouseEvent>
#include <QWindow>

#include "App/Views/Window/PendingWindowMove.hpp"
#include "App/Window/TitleBarDoubleClickPreference.hpp"

namespace lumenvale {

TitlebarDoubleClickBackground::TitlebarDoubleClickBackground(const TitleBarDoubleClickPreference& preference,
                                                             QWidget* parent)
    : QWidget(parent), preference_(preference) {}

TitleBarDoubleClickAction TitlebarDoubleClickBackground::actionFor(int clickCount) const {
    // The preference is asked on a double click only; a single press drags whatever the desktop's
    // setting is.
    return titleBarPressAction(clickCount, window()->isFullScreen(),
                               clickCount == 2 ? preference_.actionOnDoubleClick() : std::nullopt);
}

void TitlebarDoubleClickBackground::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Qt delivers the first press of a double click here, so the drag step runs before
    // mouseDoubleClickEvent() is reached.
    perform(actionFor(1), event->globalPosition());
    event->accept();
}

void TitlebarDoubleClickBackground::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    perform(actionFor(2), event->globalPosition());
    event->accept();
}

void TitlebarDoubleClickBackground::perform(TitleBarDoubleClickAction action, QPointF globalPress) {
    QWidget* top = window();
    // A widget without a parent is its own window, so there is no host to act on.
    if (top == this) return;
    switch (action) {
        case TitleBarDoubleClickAction::drag:
            PendingWindowMove::arm(top->windowHandle(), globalPress);
            break;
        case TitleBarDoubleClickAction::minimize: top->showMinimized(); break;
        case TitleBarDoubleClickAction::zoom: top->isMaximized() ? top->showNormal() : top->showMaximized(); break;
        case TitleBarDoubleClickAction::nothing: break;
    }
}

}  // namespace lumenvale
