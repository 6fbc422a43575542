/*
 * Sends synthetic mouse and key events directly to a widget for the colour picker tests. Delivery
 * is synchronous, so effects can be checked as soon as a helper returns, and neither the real
 * pointer nor the keyboard focus is involved. A drag is built by calling press, moveWithButton and
 * release in that order.
 */
#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

namespace lumenvale::testing {

// Mouse events as the window system delivers them, in `widget`'s coordinates.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
                      Qt::MouseButton button = Qt::NoButton) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void press(QWidget* widget, QPointF at) {
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
inline void moveWithButton(QWidget* widget, QPointF at) { sendMouse(widget, QEvent::MouseMove, at, Qt::LeftButton); }
inline void hover(QWidget* widget, QPointF at) { sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton); }
inline void release(QWidget* widget, QPointF at) {
    // In Qt a release names the button that went up, while the set of held buttons is already
    // without it.
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::LeftButton);
}

// Replaces the field's text key by key, as a user would.
inline void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &erase);
    for (const QChar c : text) {
        // Key code 0 matches no editing key, so the line edit inserts the event's text.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &key);
    }
}
inline void pressReturn(QLineEdit* field) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &key);
}

}  // namespace lumenvale::testing
