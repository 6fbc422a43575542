/*
 * Runs delayed and repeating work through Qt timers made on the GUI thread. schedule() records the
 * handle's state under the mutex, then queues the making of a QTimer; each timeout asks that state
 * for the work to run. Queued starts hold the Shared block as well, so it outlives the service for
 * as long as they need it. The destructor closes the service, cancels the states still alive and
 * deletes the timers' parent.
 */
#include "App/Desktop/QtTimerService.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cassert>
#include <cmath>

namespace lumenvale {

// What the service and its queued timer starts share: the timers' parent, and every state not yet finished, so
// the service's end can cancel them.
struct QtTimerService::Shared {
    std::mutex mutex;
    bool closed = false;
    std::vector<std::weak_ptr<TimerHandle::State>> states;
    // Becomes null by itself when the object is deleted, which a late queued start checks before
    // making its timer.
    QPointer<QObject> parent;
};

QtTimerService::QtTimerService() : shared_(std::make_shared<Shared>()) {
    shared_->parent = new QObject();
}

QtTimerService::~QtTimerService() {
    std::vector<std::weak_ptr<TimerHandle::State>> states;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        // Taken out under the lock but cancelled after it is released, so cancel() never runs here
        // with the mutex held. With closed already set, schedule() can add no further state.
        states.swap(shared_->states);
    }
    for (auto& weak : states) {
        if (auto state = weak.lock()) state->cancel();
    }
    delete shared_->parent.data();
}

QtTimerService& QtTimerService::shared() {
    // Never deleted, so the destructor does not run for this instance.
    static auto* service = new QtTimerService();
    return *service;
}

TimerHandle QtTimerService::after(double seconds, std::function<void()> work) {
    return schedule(seconds, false, std::move(work));
}

TimerHandle QtTimerService::every(double seconds, std::function<void()> work) {
    assert(seconds > 0 && "a repeating timer needs a positive interval");
    return schedule(seconds, true, std::move(work));
}

TimerHandle QtTimerService::schedule(double seconds, bool repeating, std::function<void()> work) {
    auto state = std::make_shared<TimerHandle::State>(std::move(work), repeating);
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed) {
            state->cancel();
            return TimerHandle(state);
        }
        std::erase_if(shared_->states, [](const auto& weak) { return weak.expired(); });
        shared_->states.push_back(state);
    }
    // 0.25 gives 250, and a negative delay becomes 0. The countdown begins only when the GUI
    // thread reaches the queued start.
    const int milliseconds = static_cast<int>(std::lround(std::max(seconds, 0.0) * 1000.0));
    auto* application = QCoreApplication::instance();
    if (application == nullptr) return TimerHandle(state);
    // The QTimer is made on the GUI thread, whichever thread asked.
    QMetaObject::invokeMethod(
        application,
        [shared = shared_, state, milliseconds, repeating] {
            if (!state->isActive() || shared->parent.isNull()) return;
            auto* timer = new QTimer(shared->parent.data());
            timer->setSingleShot(!repeating);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, timer, [timer, state, repeating] {
                auto work = state->workToFire();
                if (!work) {
                    // Deleted later rather than at once, because the timer is still emitting the
                    // signal that runs this code.
                    timer->deleteLater();
                    return;
                }
                if (!repeating) timer->deleteLater();
                (*work)();
            });
            timer->start(milliseconds);
        },
        Qt::QueuedConnection);
    return TimerHandle(state);
}

}  // namespace lumenvale
