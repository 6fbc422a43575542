#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

class QWindow;

namespace lumenvale {

// Reports the pointer entering, moving over and leaving the widget's area, also while the application is
// inactive. It never takes a click, a scroll or a drag: it is transparent for the mouse and reads the window's
// own pointer events through an event filter, so it may lie over interactive content.
class MouseActivityTracker final : public QWidget {
public:
    MouseActivityTracker(std::function<void()> onEnteredOrMoved, std::function<void()> onExited,
                         QWidget* parent = nullptr);

    void setCallbacks(std::function<void()> onEnteredOrMoved, std::function<void()> onExited);
    bool isPointerInside() const { return inside_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void pointerAt(const QPointF& windowPosition, bool entered);
    void pointerLeft();

    std::function<void()> onEnteredOrMoved_;
    std::function<void()> onExited_;
    QPointer<QWindow> watched_;
    bool inside_ = false;
    QPointF lastPosition_;
};

}  // namespace lumenvale
