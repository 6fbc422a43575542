#include "App/Views/Window/DialogStacking.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "App/Views/Window/LumenvaleHostWindow.hpp"

namespace lumenvale {

bool DialogStacking::isDialog(const QWidget& widget) {
    if (!widget.isWindow() || qobject_cast<const LumenvaleHostWindow*>(&widget) != nullptr) return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Dialog || type == Qt::Sheet || qobject_cast<const QDialog*>(&widget) != nullptr;
}

bool DialogStacking::anyWindowKeptAbove() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const auto* host = qobject_cast<const LumenvaleHostWindow*>(top);
        if (host != nullptr && host->isVisible() && host->keepsAbove()) return true;
    }
    return false;
}

bool DialogStacking::eventFilter(QObject* watched, QEvent* event) {
    // The show event comes before the native window is mapped, so the stacking state is there from the start.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* dialog = static_cast<QWidget*>(watched);
    if (!isDialog(*dialog)) return false;
    if (anyWindowKeptAbove() && !dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // As the host window does: the widget's own copy of the flags, and the native window's, without a re-show.
        const Qt::WindowFlags flags = dialog->windowFlags() | Qt::WindowStaysOnTopHint;
        dialog->overrideWindowFlags(flags);
        if (QWindow* handle = dialog->windowHandle()) handle->setFlags(flags);
    }
    QTimer::singleShot(0, dialog, [dialog = QPointer<QWidget>(dialog)] {
        if (dialog == nullptr || !dialog->isVisible()) return;
        dialog->raise();
        dialog->activateWindow();
    });
    return false;
}

}  // namespace lumenvale
