/*
 * Turns the showing and hiding of menus across the application into two notifications, one when
 * the first menu opens and one when the last closes. An application-wide event filter feeds opened
 * and closed, which share the set of open menus.
 */
#include "App/Subtitle/Views/MenuTrackingMonitor.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include "App/Session/AppNotificationNames.hpp"

namespace lumenvale {

MenuTrackingMonitor::MenuTrackingMonitor(NotificationCenter& notifications, QObject* parent)
    : QObject(parent), notifications_(notifications) {
    QCoreApplication::instance()->installEventFilter(this);
}

MenuTrackingMonitor::~MenuTrackingMonitor() {
    // The application object may already be gone when this is destroyed.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

bool MenuTrackingMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Destroy) {
        // A menu being destroyed is no longer a QMenu by the time Destroy arrives: it is looked up by address.
        if (type == QEvent::Destroy) {
            closed(watched);
        } else if (qobject_cast<QMenu*>(watched) != nullptr) {
            if (type == QEvent::Show) {
                opened(watched);
            } else {
                closed(watched);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuTrackingMonitor::opened(QObject* menu) {
    if (open_.contains(menu)) return;
    open_.insert(menu);
    // A submenu makes the size 2 and posts nothing; tracking began with its parent.
    if (open_.size() == 1) notifications_.post(std::string(menuDidBeginTracking));
}

void MenuTrackingMonitor::closed(QObject* menu) {
    // Hide and then Destroy can both arrive for one menu; only the first counts.
    if (!open_.remove(menu)) return;
    if (open_.isEmpty()) notifications_.post(std::string(menuDidEndTracking));
}

}  // namespace lumenvale
