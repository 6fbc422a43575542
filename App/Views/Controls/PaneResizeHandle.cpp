/*
 * Turns a left-button drag into calls to the owner's callbacks and fades a pill in while the strip
 * is hovered or dragged. The mouse and hover handlers set two flags, and updateHighlight derives
 * one target opacity from them and animates towards it. The handle moves nothing itself: what a
 * drag does is up to the change callback.
 */
#include "App/Views/Controls/PaneResizeHandle.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace lumenvale {

PaneResizeHandle::PaneResizeHandle(std::function<void(double)> onChanged, std::function<void()> onEnded,
                                   double pillXFraction, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), onEnded_(std::move(onEnded)), pillXFraction_(pillXFraction) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::SizeHorCursor);
    fade_.setDuration(fadeMilliseconds);
    QObject::connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
}

void PaneResizeHandle::setCallbacks(std::function<void(double)> onChanged, std::function<void()> onEnded) {
    onChanged_ = std::move(onChanged);
    onEnded_ = std::move(onEnded);
}

void PaneResizeHandle::setPillXFraction(double fraction) {
    pillXFraction_ = fraction;
    update();
}

QRectF PaneResizeHandle::pillFrame(QSizeF size, double pillXFraction) {
    // The fraction divides the space left beside the pill, so 0 puts it flush left, 1 flush right
    // and 0.5 in the middle; vertically it is always centred.
    return {(size.width() - pillWidth) * pillXFraction, (size.height() - pillHeight) * 0.5, pillWidth, pillHeight};
}

void PaneResizeHandle::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.95f, 0.95f, 0.95f, 0.85f));
    painter.drawRoundedRect(pillFrame(QSizeF(size()), pillXFraction_), 1.5, 1.5);
}

void PaneResizeHandle::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    updateHighlight();
}

void PaneResizeHandle::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    updateHighlight();
}

void PaneResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Scene coordinates belong to the window, not to this strip. The strip may move under the
    // pointer as the panes change width, which would shift local coordinates during the drag.
    startX_ = event->scenePosition().x();
    dragging_ = true;
    updateHighlight();
    event->accept();
}

void PaneResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    if (onChanged_) onChanged_(dragDistance(event->scenePosition().x(), startX_));
    event->accept();
}

void PaneResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return;
    // Both flags are settled before the end callback and the highlight update, so the pill fades
    // out when the button was released outside the strip.
    dragging_ = false;
    // The pointer may have been released outside the strip.
    hovering_ = rect().contains(event->position().toPoint());
    if (onEnded_) onEnded_();
    updateHighlight();
    event->accept();
}

void PaneResizeHandle::updateHighlight() {
    const double target = hovering_ || dragging_ ? 1.0 : 0.0;
    // Events that leave the target as it was, such as a press while already hovering, must not
    // restart a running fade.
    if (target == target_) return;
    target_ = target;
    // From the opacity on screen, so a quick in-and-out never jumps.
    fade_.stop();
    // Leaving when the pill has only reached 0.4 fades it from 0.4 to 0, over the same duration as
    // a full fade.
    fade_.setStartValue(opacity_);
    fade_.setEndValue(target);
    fade_.start();
}

}  // namespace lumenvale
