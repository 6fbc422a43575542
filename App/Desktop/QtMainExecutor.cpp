#include "App/Desktop/QtMainExecutor.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace lumenvale {

QtMainExecutor& QtMainExecutor::shared() {
    static QtMainExecutor executor;
    return executor;
}

void QtMainExecutor::post(std::function<void()> work) {
    auto* application = QCoreApplication::instance();
    if (application == nullptr) return;
    // Queued even on the GUI thread itself: work never runs inside post().
    QMetaObject::invokeMethod(application, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

bool QtMainExecutor::isCurrent() const {
    auto* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

}  // namespace lumenvale
