/*
 * Paints a strip of hues with a thumb and turns left-button drags into callbacks. Press, move and
 * release hand the pointer's x and the strip's width to dragged_ and leave hue_ alone; the thumb
 * moves only when setHue is called, which repaints and does not call back. Qt keeps sending moves
 * to the pressed widget after the pointer leaves it, so x can be below 0 or beyond the width.
 */
#include "App/Settings/Views/ColorPicker/HueSlider.hpp"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "App/Settings/ColorPicker/ColorPickerGeometry.hpp"
#include "App/Settings/ColorPicker/HsbColor.hpp"
#include "App/Settings/Views/Controls/SrgbQColor.hpp"

namespace lumenvale {

HueSlider::HueSlider(std::vector<SrgbColor> hueGradient, std::function<void(double, double)> dragged, QWidget* parent)
    : QWidget(parent), hueGradient_(std::move(hueGradient)), dragged_(std::move(dragged)) {}

void HueSlider::setHue(double hue) {
    if (hue == hue_) return;
    hue_ = hue;
    update();
}

// A 20 px high widget gets a strip from y 2 to 18; below 4 px the height stays 0 instead of
// turning negative.
QRectF HueSlider::stripRect() const { return QRectF(0, overhang, width(), std::max(0, height() - 2 * overhang)); }

QRectF HueSlider::thumbRect() const {
    const QRectF strip = stripRect();
    const double centerX = ColorPickerGeometry::thumbCenterX(hue_, strip.width());
    const double half = ColorPickerGeometry::thumbWidth / 2;
    return QRectF(centerX - half, strip.top() - overhang, ColorPickerGeometry::thumbWidth,
                  strip.height() + 2 * overhang);
}

void HueSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = stripRect();
    QLinearGradient track(strip.topLeft(), strip.topRight());
    const auto count = hueGradient_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Three colours land at 0, 0.5 and 1; a single one goes to 0, as the division would be 0 /
        // 0.
        track.setColorAt(count == 1 ? 0 : static_cast<double>(i) / static_cast<double>(count - 1),
                         toQColor(hueGradient_[i]));
    }
    painter.fillRect(strip, track);

    const QRectF thumb = thumbRect();
    QPainterPath shape;
    shape.addRoundedRect(thumb, 2, 2);
    // Shadow: black at 40 %, blurred over 1 px.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.2f), 2.5));
    painter.drawPath(shape);
    // The fill hides the inner half of the shadow stroke, so it has to come between the two
    // strokes.
    painter.fillPath(shape, toQColor(toSrgb({hue_, 1, 1})));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawPath(shape);
}

void HueSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    if (dragged_) dragged_(event->position().x(), stripRect().width());
}

void HueSlider::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && dragged_) dragged_(event->position().x(), stripRect().width());
}

void HueSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (dragged_) dragged_(event->position().x(), stripRect().width());
}

}  // namespace lumenvale
