/*
 * Draws a one-pixel line in a strip of fixed width and covers the strip with a child handle, which
 * is given both callbacks. One edge value sets the line's position and the handle's pill fraction,
 * so the two stay together.
 */
#include "App/Views/Controls/PaneResizeDivider.hpp"

#include <QPainter>

#include "App/Views/Controls/PaneResizeHandle.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

PaneResizeDivider::PaneResizeDivider(LineEdge lineEdge, std::function<void(double)> onChanged,
                                     std::function<void()> onEnded, QWidget* parent)
    : QWidget(parent),
      lineEdge_(lineEdge),
      handle_(new PaneResizeHandle(std::move(onChanged), std::move(onEnded), pillXFraction(lineEdge), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(stripWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

// The line's own pixel is taken off the width so that it stays inside the strip: a width of 10
// gives 0, 4.5 and 9.
double PaneResizeDivider::lineX(LineEdge edge, double width) {
    switch (edge) {
        case LineEdge::leading: return 0;
        case LineEdge::center: return (width - 1) / 2;
        case LineEdge::trailing: return width - 1;
    }
    return 0;
}

double PaneResizeDivider::pillXFraction(LineEdge edge) {
    switch (edge) {
        case LineEdge::leading: return 0.0;
        case LineEdge::center: return 0.5;
        case LineEdge::trailing: return 1.0;
    }
    return 0.5;
}

void PaneResizeDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(lineX(lineEdge_, width()), 0, 1, height()), Theme::line());
}

void PaneResizeDivider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the handle, so it is stretched here to keep the whole strip grabbable.
    handle_->setGeometry(rect());
}

}  // namespace lumenvale
