/*
 * Switches a scroll area's bars off and on in response to two application-wide notifications about
 * live resizing. A small watcher object, parented to the area, holds the subscriptions and
 * remembers the current state.
 */
#include "App/Views/LiveResizeScrollIndicators.hpp"

#include <QAbstractScrollArea>
#include <QObject>
#include <QPointer>
#include <string>

#include "App/Window/WindowNotificationNames.hpp"
#include "Core/Runtime/NotificationCenter.hpp"

namespace lumenvale {

namespace {

// Lives as a child of the area, so its subscriptions end with it.
class LiveResizeWatcher final : public QObject {
public:
    explicit LiveResizeWatcher(QAbstractScrollArea& area) : QObject(&area), area_(&area) {
        auto& center = NotificationCenter::shared();
        started_ = center.addObserver(std::string(WindowNotificationNames::willStartLiveResize),
                                      [this](const std::any&) { setLiveResizing(true); });
        ended_ = center.addObserver(std::string(WindowNotificationNames::didEndLiveResize),
                                    [this](const std::any&) { setLiveResizing(false); });
    }

private:
    void setLiveResizing(bool resizing) {
        // Repeated notifications are dropped, and so is an end without a start, which leaves the
        // area's original policy alone until the first resize. The pointer goes null while the
        // area is being destroyed, before its children are deleted.
        if (resizing == isLiveResizing_ || area_ == nullptr) return;
        isLiveResizing_ = resizing;
        const auto policy = resizing ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
        area_->setVerticalScrollBarPolicy(policy);
        area_->setHorizontalScrollBarPolicy(policy);
    }

    QPointer<QAbstractScrollArea> area_;
    bool isLiveResizing_ = false;
    Subscription started_;
    Subscription ended_;
};

}  // namespace

// The watcher is not leaked: its constructor makes the area its parent, which deletes it.
void hidesScrollIndicatorsDuringLiveResize(QAbstractScrollArea& area) { new LiveResizeWatcher(area); }

}  // namespace lumenvale
