#include "App/Views/LumenvaleEventHook.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

namespace lumenvale {

bool LumenvaleEventHook::handle(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Quit && receiver == QCoreApplication::instance() && quitRequest_) {
        // The desktop's quit request and QCoreApplication::quit() wait for a running session like the menus do.
        event->accept();
        quitRequest_();
        return true;
    }
    // Key presses reach the window first and then its focused widget; deciding at the widget runs each once.
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && keyHandler_ && receiver->isWidgetType()) {
        if (keyHandler_(*static_cast<QKeyEvent*>(event), type == QEvent::KeyPress)) {
            event->accept();
            return true;
        }
    }
    return false;
}

}  // namespace lumenvale
