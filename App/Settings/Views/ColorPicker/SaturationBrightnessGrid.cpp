/*
 * Shows the saturation and brightness field of one hue and reports where the pointer presses,
 * drags and releases. The mouse handlers pass the raw position with the field's size to the
 * actions and change no value themselves; hue, saturation and brightness change only through
 * setValues, which also recolours and moves the marker. Painting reuses a cached image of the
 * field. The marker lives in the parent's coordinates, so it is placed again whenever the grid
 * moves or resizes.
 */
#include "App/Settings/Views/ColorPicker/SaturationBrightnessGrid.hpp"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "App/Settings/ColorPicker/HsbColor.hpp"
#include "App/Settings/Views/ColorPicker/ColorPickerIndicatorCircle.hpp"
#include "App/Settings/Views/Controls/SrgbQColor.hpp"

namespace lumenvale {

SaturationBrightnessGrid::SaturationBrightnessGrid(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), marker_(new ColorPickerIndicatorCircle(parent)) {
    // Without tracking, Qt sends moves only while a button is held, and hovering over the marker
    // would go unnoticed.
    setMouseTracking(true);
    marker_->raise();
}

QImage SaturationBrightnessGrid::fieldImage(double hue, QSize size, double pixelRatio) {
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    // Blended as stored, gamma-encoded: each point then shows the HSB colour a click there picks.
    painter.fillRect(area, toQColor(toSrgb({hue, 1, 1})));
    // White fades out to the right for saturation, then black fades in downward for brightness. In
    // the middle of a red field, white gives (1, 0.5, 0.5) and black halves it to (0.5, 0.25,
    // 0.25), which is saturation 0.5 at brightness 0.5. Black must come last, as it darkens the
    // white too.
    QLinearGradient whiteToClear(area.topLeft(), area.topRight());
    whiteToClear.setColorAt(0, QColor(255, 255, 255, 255));
    whiteToClear.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(area, whiteToClear);
    QLinearGradient clearToBlack(area.topLeft(), area.bottomLeft());
    clearToBlack.setColorAt(0, QColor(0, 0, 0, 0));
    clearToBlack.setColorAt(1, QColor(0, 0, 0, 255));
    painter.fillRect(area, clearToBlack);
    return image;
}

void SaturationBrightnessGrid::setValues(double hue, double saturation, double brightness, bool isDragging) {
    // Compared before hue_ is overwritten. Only a new hue alters the field; the other two values
    // just move and recolour the marker.
    const bool hueChanged = hue != hue_;
    hue_ = hue;
    saturation_ = saturation;
    brightness_ = brightness;
    marker_->setColor(toQColor(toSrgb({hue, saturation, brightness})));
    marker_->setDragging(isDragging);
    placeMarker();
    if (hueChanged) update();
}

ColorPickerGeometry::Size SaturationBrightnessGrid::fieldSize() const {
    return {static_cast<double>(width()), static_cast<double>(height())};
}

void SaturationBrightnessGrid::placeMarker() {
    const auto center = ColorPickerGeometry::markerCenter(saturation_, brightness_, fieldSize());
    marker_->moveCenterTo(QPointF(pos()) + QPointF(center.x, center.y));
}

void SaturationBrightnessGrid::trackHover(QPointF position) {
    const auto center = ColorPickerGeometry::markerCenter(saturation_, brightness_, fieldSize());
    const double half = ColorPickerGeometry::markerDiameter / 2;
    // Hovering is tested against the square around the marker, so its corners count as well.
    const QRectF area(center.x - half, center.y - half, 2 * half, 2 * half);
    marker_->setHovering(area.contains(position));
}

void SaturationBrightnessGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    // The size check uses the same rounding product as fieldImage; a different formula could miss
    // the cache at fractional ratios and rebuild on every paint.
    if (fieldHue_ != hue_ || field_.size() != size() * ratio || field_.devicePixelRatio() != ratio) {
        field_ = fieldImage(hue_, size(), ratio);
        fieldHue_ = hue_;
    }
    painter.drawImage(QPointF(0, 0), field_);
}

void SaturationBrightnessGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    if (actions_.dragChanged) actions_.dragChanged({event->position().x(), event->position().y()}, fieldSize());
}

void SaturationBrightnessGrid::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && actions_.dragChanged) {
        actions_.dragChanged({event->position().x(), event->position().y()}, fieldSize());
    }
    // Runs after the callback, so if that has called setValues, hovering is measured at the
    // marker's new place.
    trackHover(event->position());
}

void SaturationBrightnessGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (actions_.dragEnded) actions_.dragEnded({event->position().x(), event->position().y()}, fieldSize());
    trackHover(event->position());
}

// No further move arrives once the pointer has left, so the hover state must be cleared here.
void SaturationBrightnessGrid::leaveEvent(QEvent*) { marker_->setHovering(false); }

void SaturationBrightnessGrid::moveEvent(QMoveEvent*) { placeMarker(); }

void SaturationBrightnessGrid::resizeEvent(QResizeEvent*) { placeMarker(); }

}  // namespace lumenvale
