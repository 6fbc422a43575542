#pragma once
#include <QAbstractButton>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <functional>
#include <utility>

namespace lumenvale {

// A plain button that paints itself from the player's state; `paint` gets its hover (only while loaded).
class HistoryPlayerBarButton final : public QAbstractButton {
public:
    HistoryPlayerBarButton(QSize size, std::function<void(QPainter&, const QRectF&, bool hover)> paint, QWidget* parent)
        : QAbstractButton(parent), paint_(std::move(paint)) {
        setFixedSize(size);
        setAttribute(Qt::WA_Hover);
        // Tab reaches it, a click never gives it the keyboard: the pane's key filter keeps Space (and Ctrl+Space)
        // unless Tab brought the focus here.
        setFocusPolicy(Qt::TabFocus);
    }
    // WA_Hover repaints on enter and leave.
    bool hovered() const { return underMouse() && isEnabled(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, QRectF(rect()), hovered());
    }

private:
    std::function<void(QPainter&, const QRectF&, bool)> paint_;
};

}  // namespace lumenvale
