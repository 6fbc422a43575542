#pragma once
#include <QObject>
#include <QPointer>
#include <QSet>

#include "Core/Runtime/Events/NotificationCenter.hpp"

namespace lumenvale {

// Watches every menu of the application (menu bar, context, toolbar and tray menus) through an application event
// filter and posts menuDidBeginTracking when the first one opens and menuDidEndTracking when the last open one
// closes. GUI thread only.
class MenuTrackingMonitor final : public QObject {
public:
    explicit MenuTrackingMonitor(NotificationCenter& notifications, QObject* parent = nullptr);
    ~MenuTrackingMonitor() override;

    int openMenuCount() const { return static_cast<int>(open_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void opened(QObject* menu);
    void closed(QObject* menu);

    NotificationCenter& notifications_;
    QSet<QObject*> open_;
};

}  // namespace lumenvale
