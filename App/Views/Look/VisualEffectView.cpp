#include "App/Views/Look/VisualEffectView.hpp"

#include <QPainter>
#include <QPainterPath>

namespace lumenvale {

VisualEffectView::VisualEffectView(double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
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

void VisualEffectView::paint(QPainter& painter, const QRectF& rect, double cornerRadius) {
    painter.fillPath(maskPath(rect, cornerRadius), fillColor());
}

void VisualEffectView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()), cornerRadius_);
}

}  // namespace lumenvale
