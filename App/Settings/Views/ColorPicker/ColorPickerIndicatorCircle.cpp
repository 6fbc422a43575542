/*
 * Draws a round colour marker whose size springs between a resting and an active scale. Hovering
 * and dragging are separate flags that share one target, so the marker shrinks back only when both
 * are off. A change of either flag restarts one animation from the scale on screen, and its ticks
 * update the scale and repaint, while a new colour repaints without animating.
 */
#include "App/Settings/Views/ColorPicker/ColorPickerIndicatorCircle.hpp"

#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <cmath>

#include "App/Settings/ColorPicker/ColorPickerGeometry.hpp"

namespace lumenvale {

ColorPickerIndicatorCircle::ColorPickerIndicatorCircle(QWidget* parent)
    : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(side, side);
    // The animation's value is the elapsed time in seconds, running linearly; the spring curve is
    // applied to it in the handler below.
    animation_->setStartValue(0.0);
    animation_->setEndValue(ColorPickerGeometry::springDuration);
    animation_->setDuration(static_cast<int>(ColorPickerGeometry::springDuration * 1000));
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& seconds) {
        // At progress 0.5 on the way from 1 to 1.3 this gives 1.15. The target is read at each
        // tick, and a progress above 1 carries the scale past it.
        scale_ = fromScale_ + (targetScale() - fromScale_) * ColorPickerGeometry::springProgress(seconds.toDouble());
        update();
    });
    // A damped spring need not be exactly at rest when the time runs out, so the end sets the
    // exact target. Calling stop() does not emit finished, so an interrupted run does not jump
    // here.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        scale_ = targetScale();
        update();
    });
}

void ColorPickerIndicatorCircle::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

double ColorPickerIndicatorCircle::targetScale() const {
    return hovering_ || dragging_ ? ColorPickerGeometry::markerActiveScale : 1.0;
}

void ColorPickerIndicatorCircle::setDragging(bool dragging) {
    if (dragging == dragging_) return;
    dragging_ = dragging;
    animateScale();
}

void ColorPickerIndicatorCircle::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    animateScale();
}

void ColorPickerIndicatorCircle::animateScale() {
    // A change in mid-flight springs on from the scale shown now.
    fromScale_ = scale_;
    animation_->stop();
    // The scale can already be at the target, as when the pointer leaves before a tick has moved
    // it; then no run is needed.
    if (fromScale_ == targetScale()) return;
    animation_->start();
}

void ColorPickerIndicatorCircle::moveCenterTo(QPointF center) {
    // Half of the 26 px side is 13, so a centre at 100.4 puts the left edge at 87.4, rounded to
    // 87.
    move(static_cast<int>(std::lround(center.x() - side / 2.0)),
         static_cast<int>(std::lround(center.y() - side / 2.0)));
}

void ColorPickerIndicatorCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the widget's centre, scaling grows the marker evenly and leaves its
    // position alone.
    painter.translate(side / 2.0, side / 2.0);
    painter.scale(scale_, scale_);
    const double radius = ColorPickerGeometry::markerDiameter / 2;
    // Shadow: black at 50 %, blurred over 2 px around the outer ring.
    QRadialGradient shadow(QPointF(0, 0), radius + 1.5 + 2);
    // For a 10 px marker the shadow keeps full strength up to 4.5 px and fades out at 8.5 px. At
    // scale 1.3 that is about 11 px, which fits in the 13 px from centre to edge.
    shadow.setColorAt((radius + 1.5 - 2) / (radius + 3.5), QColor::fromRgbF(0, 0, 0, 0.5f));
    shadow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(QPointF(0, 0), radius + 3.5, radius + 3.5);
    // The dark ring lies behind the filled circle, so only its outer half shows, outside the white ring.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.3f), 3));
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.setBrush(Qt::NoBrush);
    // At a 5 px radius the white ring covers 4 to 6 px and the dark one behind it 3.5 to 6.5 px,
    // which leaves a dark edge of 0.5 px.
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(QPointF(0, 0), radius, radius);
}

}  // namespace lumenvale
