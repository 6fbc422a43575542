#pragma once
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "App/Views/Window/BackgroundDragQuery.hpp"

namespace lumenvale {

// The invisible grab strip of a pane divider: shows the horizontal resize cursor, lights a 3 × 38 pill while
// hovered or dragged, and reports the horizontal distance from the press. A press here never moves the window.
class PaneResizeHandle final : public QWidget, public BackgroundDragQuery {
public:
    PaneResizeHandle(std::function<void(double)> onChanged, std::function<void()> onEnded, double pillXFraction,
                     QWidget* parent = nullptr);

    void setCallbacks(std::function<void(double)> onChanged, std::function<void()> onEnded);
    void setPillXFraction(double fraction);
    bool mouseDownCanMoveWindow(const QPoint&) const override { return false; }

    // The pill's frame inside a strip of `size`.
    static QRectF pillFrame(QSizeF size, double pillXFraction);
    // The whole distance since the press, never the step since the last report.
    static double dragDistance(double windowX, double startX) { return windowX - startX; }
    double highlightOpacity() const { return opacity_; }
    bool isHovering() const { return hovering_; }
    bool isDragging() const { return dragging_; }

    static constexpr double pillWidth = 3;
    static constexpr double pillHeight = 38;
    static constexpr int fadeMilliseconds = 120;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateHighlight();

    std::function<void(double)> onChanged_;
    std::function<void()> onEnded_;
    double pillXFraction_;
    double startX_ = 0;
    bool hovering_ = false;
    bool dragging_ = false;
    double opacity_ = 0;
    double target_ = 0;
    QVariantAnimation fade_;
};

}  // namespace lumenvale
