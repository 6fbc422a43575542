#include "App/Views/Application/LumenvaleEventHook.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

namespace lumenvale {

namespace lumenvaleEventHookDetail {

// Qt reports these alone; a monitor waits for the key they are held with.
bool isModifierAlone(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
            return true;
        default:
            return false;
    }
}

}  // namespace lumenvaleEventHookDetail

LumenvaleEventHook::MonitorToken LumenvaleEventHook::addKeyDownMonitor(KeyDownMonitor monitor) {
    const MonitorToken token = nextToken_++;
    monitors_.emplace_back(token, std::move(monitor));
    return token;
}

void LumenvaleEventHook::removeKeyDownMonitor(MonitorToken token) {
    std::erase_if(monitors_, [token](const auto& entry) { return entry.first == token; });
}

bool LumenvaleEventHook::handle(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Quit && receiver == QCoreApplication::instance() && quitRequest_) {
        // The desktop's quit request and QCoreApplication::quit() wait for a running session like the menus do.
        event->accept();
        quitRequest_();
        return true;
    }
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && !monitors_.empty() &&
        receiver->isWidgetType()) {
        auto& key = *static_cast<QKeyEvent*>(event);
        if (lumenvaleEventHookDetail::isModifierAlone(key.key())) return false;
        event->accept();
        // The override is only claimed, so no shortcut or menu fires; the press that follows is the key-down.
        if (type == QEvent::KeyPress) {
            // A copy: the monitor may remove itself while it runs.
            const KeyDownMonitor monitor = monitors_.back().second;
            monitor(key);
        }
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
