/*
 * Remembers the screen of the last press or key event by watching all events of the application,
 * and answers screen() from that memory or, without one, from the pointer.
 */
#include "App/Views/Window/QtAskingScreen.hpp"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace lumenvale {

QtAskingScreen::QtAskingScreen() {
    if (auto* application = QCoreApplication::instance()) application->installEventFilter(this);
}

QScreen* QtAskingScreen::screen() const {
    // Null before the first input and again once that screen is removed, since the QPointer clears
    // itself; the pointer's screen then decides.
    if (lastInput_ != nullptr) return lastInput_;
    if (QScreen* underPointer = QGuiApplication::screenAt(QCursor::pos())) return underPointer;
    return QGuiApplication::primaryScreen();
}

bool QtAskingScreen::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    // A key that is a shortcut reaches the focused widget only as this.
    case QEvent::ShortcutOverride:
        // The application filter sees events for native windows and for widgets, so both kinds of
        // receiver are resolved to a screen.
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            lastInput_ = window->screen();
        } else if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->window() != nullptr) {
            lastInput_ = widget->window()->screen();
        }
        break;
    default:
        break;
    }
    return false;
}

}  // namespace lumenvale
