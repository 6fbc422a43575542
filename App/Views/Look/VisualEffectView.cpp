/*
 * Paints a nearly opaque dark backdrop, rounded or square, behind other content. The widget's
 * paint event and the static paint() share one path, so code that paints without this widget gets
 * the same fill.
 */
#include "App/Views/Look/VisualEffectView.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Views/Look/ShapeFill.hpp"

namespace lumenvale {

VisualEffectView::VisualEffectView(double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
    // Clicks pass through to whatever lies beneath the backdrop.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void VisualEffectView::setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    update();
}

QColor VisualEffectView::fillColor() { return QColor::fromRgbF(0.11f, 0.11f, 0.12f, 0.96f); }

QPainterPath VisualEffectView::maskPath(const QRectF& rect, double cornerRadius) {
    QPainterPath path;
    if (cornerRadius > 0) {
        path.addRoundedRect(rect, cornerRadius, cornerRadius);
    } else {
        path.addRect(rect);
    }
    return path;
}

void VisualEffectView::paint(QPainter& painter, const QRectF& rect, double cornerRadius, const QRect& dirty) {
    fillShape(painter, maskPath(rect, cornerRadius), fillColor(), dirty);
}

void VisualEffectView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shape is built from the full rectangle, not the dirty part, or corners would appear at
    // the wrong place. In a 100x100 view with radius 10, a repaint of 10x10 at (40, 40) takes the
    // plain rectangle, while one at (0, 0) reaches a corner and fills the path.
    paint(painter, QRectF(rect()), cornerRadius_, event->rect());
}

}  // namespace lumenvale
