#pragma once
#include <QObject>
#include <QPoint>
#include <functional>

namespace lumenvale {

// While the history window is on screen, reports to it from every window of the application: Shift changes (any
// modifier change reports the current Shift state), left-button drags, left-button releases and Escape, which it
// consumes when the handler used it. One application event filter at most: install() removes the previous one.
class HistorySelectionEventMonitor final : public QObject {
public:
    struct Handlers {
        std::function<void(bool shiftDown)> onShiftChanged;
        std::function<bool()> onEscape;
        std::function<void(const QPoint& global)> onDrag;
        std::function<void()> onMouseUp;
    };

    explicit HistorySelectionEventMonitor(QObject* parent = nullptr);
    ~HistorySelectionEventMonitor() override;

    void install(Handlers handlers);
    void remove();
    bool isInstalled() const { return installed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handlers handlers_;
    bool installed_ = false;
};

}  // namespace lumenvale
