#include "App/History/Views/HistorySelectionEventMonitor.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace lumenvale {

HistorySelectionEventMonitor::HistorySelectionEventMonitor(QObject* parent) : QObject(parent) {}

HistorySelectionEventMonitor::~HistorySelectionEventMonitor() { remove(); }

void HistorySelectionEventMonitor::install(Handlers handlers) {
    remove();
    handlers_ = std::move(handlers);
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
}

void HistorySelectionEventMonitor::remove() {
    if (!installed_) return;
    if (auto* application = QCoreApplication::instance()) application->removeEventFilter(this);
    installed_ = false;
    handlers_ = {};
}

bool HistorySelectionEventMonitor::eventFilter(QObject* watched, QEvent* event) {
    // An application filter sees an event once for every receiver it propagates to; the platform window receives
    // it first, so only that delivery counts, and consuming it there keeps it from every widget.
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
                case Qt::Key_Shift:
                case Qt::Key_Control:
                case Qt::Key_Alt:
                case Qt::Key_Meta:
                case Qt::Key_CapsLock: {
                    bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
                    // The modifiers of a Shift event are those before it on some platforms.
                    if (key->key() == Qt::Key_Shift) shift = event->type() == QEvent::KeyPress;
                    if (handlers_.onShiftChanged) handlers_.onShiftChanged(shift);
                    return false;
                }
                case Qt::Key_Escape:
                    if (event->type() == QEvent::KeyPress && handlers_.onEscape) return handlers_.onEscape();
                    return false;
                default: return false;
            }
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons().testFlag(Qt::LeftButton) && handlers_.onDrag) {
                handlers_.onDrag(mouse->globalPosition().toPoint());
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && handlers_.onMouseUp) handlers_.onMouseUp();
            return false;
        default: return false;
    }
}

}  // namespace lumenvale
