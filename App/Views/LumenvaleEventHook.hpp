#pragma once
#include <QObject>
#include <functional>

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

    // True when the event was handled here and goes no further.
    bool handle(QObject* receiver, QEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override { return handle(watched, event); }

private:
    KeyHandler keyHandler_;
    std::function<void()> quitRequest_;
};

}  // namespace lumenvale
