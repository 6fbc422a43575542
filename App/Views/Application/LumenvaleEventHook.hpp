#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace lumenvale {

// Looks at events before Qt delivers them: key presses for the in-app shortcuts, which come before menu
// shortcuts and widgets, and the application's Quit event, which becomes a quit request that may wait. The
// application object runs it first in notify(); it also works as an application event filter.
class LumenvaleEventHook final : public QObject {
    Q_OBJECT

public:
    // Answers whether the key press (`isPress`) or the shortcut override before it goes no further.
    using KeyHandler = std::function<bool(const QKeyEvent& event, bool isPress)>;

    void setKeyHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }
    void setQuitRequest(std::function<void()> request) { quitRequest_ = std::move(request); }

    // A local key-down monitor sees every key press before the key handler, shortcuts, menus and widgets. While
    // one is installed every key press, except a modifier pressed alone, goes to the newest monitor and no further.
    using KeyDownMonitor = std::function<void(const QKeyEvent& event)>;
    using MonitorToken = std::uint64_t;
    MonitorToken addKeyDownMonitor(KeyDownMonitor monitor);
    // Unknown or already removed tokens are ignored.
    void removeKeyDownMonitor(MonitorToken token);
    bool hasKeyDownMonitor() const { return !monitors_.empty(); }

    // True when the event was handled here and goes no further.
    bool handle(QObject* receiver, QEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override { return handle(watched, event); }

private:
    KeyHandler keyHandler_;
    std::function<void()> quitRequest_;
    std::vector<std::pair<MonitorToken, KeyDownMonitor>> monitors_;
    MonitorToken nextToken_ = 1;
};

}  // namespace lumenvale
