/*
 * Draws a slider by hand and turns pointer, keyboard and screen-reader input into writes through
 * one binding. The slider keeps no copy of the value: painting, key steps and the accessible range
 * read the binding again. Pointer input goes through updateValue, keys and screen readers through
 * writeValue; both write, ask for a repaint and announce the change. The drag and hover flags pick
 * the scale the thumb is animated towards.
 */
#include "App/Settings/Views/Controls/SettingsSlider.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "App/Settings/SettingsSliderGeometry.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace Geometry = SettingsSliderGeometry;

SettingsSlider::SettingsSlider(DoubleBinding value, double lower, double upper, double step, Dimensions dimensions,
                               QWidget* parent)
    : QWidget(parent), value_(std::move(value)), lower_(lower), upper_(upper), step_(step), dimensions_(dimensions) {
    setFixedHeight(static_cast<int>(Geometry::height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // StrongFocus takes the focus by click as well as by Tab, so the arrow keys work right after a
    // press.
    setFocusPolicy(Qt::StrongFocus);
    thumbAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the scale and asks for a repaint, in which paintEvent scales the
    // thumb by it.
    QObject::connect(&thumbAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& scale) {
        thumbScale_ = scale.toDouble();
        update();
    });
}

double SettingsSlider::targetThumbScale(bool dragging, bool hovering) {
    // Dragging is tested first: when both flags are set the thumb aims at 1.06, not 1.03.
    if (dragging) return 1.06;
    return hovering ? 1.03 : 1.0;
}

double SettingsSlider::trackWidth() const { return Geometry::trackWidth(width(), dimensions_.thumbWidth); }

double SettingsSlider::fillWidth() const {
    return trackWidth() * Geometry::fraction(value_.get(), lower_, upper_);
}

double SettingsSlider::thumbCentre() const {
    return Geometry::thumbCentre(fillWidth(), dimensions_.thumbWidth, trackWidth());
}

QSize SettingsSlider::sizeHint() const {
    // Asks for four thumb widths, 112 px for a thumb of 28; the minimum below is a single thumb.
    return {static_cast<int>(std::ceil(dimensions_.thumbWidth)) * 4, static_cast<int>(Geometry::height)};
}

QSize SettingsSlider::minimumSizeHint() const {
    return {static_cast<int>(std::ceil(dimensions_.thumbWidth)), static_cast<int>(Geometry::height)};
}

void SettingsSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = trackWidth();
    const double midY = Geometry::height / 2;
    const double trackHeight = dimensions_.trackHeight;
    const double radius = trackHeight / 2;

    QPainterPath track;
    track.addRoundedRect(QRectF(0, midY - radius, w, trackHeight), radius, radius);
    painter.fillPath(track, Theme::white(0.13));
    const double fill = std::max(fillWidth(), 0.0);
    if (fill > 0) {
        QPainterPath filled;
        // The horizontal radius is at most half the fill, so a short fill stays rounded: 4 px of
        // fill on a 6 px track gets 2 px across and 3 px down.
        filled.addRoundedRect(QRectF(0, midY - radius, fill, trackHeight), std::min(radius, fill / 2), radius);
        painter.fillPath(filled, Theme::accent());
    }

    painter.save();
    // The origin moves to the thumb's centre before scaling, and the thumb's rectangle is centred
    // on zero, so the thumb grows evenly around its place on the track.
    painter.translate(thumbCentre(), midY);
    painter.scale(thumbScale_, thumbScale_);
    const QRectF thumb(-dimensions_.thumbWidth / 2, -dimensions_.thumbHeight / 2, dimensions_.thumbWidth,
                       dimensions_.thumbHeight);
    const double thumbRadius = std::min(7.0, dimensions_.thumbHeight / 2);
    // A soft shadow a point below: two widening rings stand in for the blur.
    for (int ring = 2; ring >= 0; --ring) {
        QPainterPath shadow;
        const double grow = ring * 0.9;
        shadow.addRoundedRect(thumb.adjusted(-grow, -grow, grow, grow).translated(0, 1), thumbRadius + grow,
                              thumbRadius + grow);
        // The widest ring comes first and is the faintest, about 0.07 opaque against 0.17 for the
        // innermost; where the rings overlap their shades add up, so the shadow darkens towards
        // the thumb.
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, static_cast<float>(0.26 / (ring + 1.5))));
    }
    QPainterPath body;
    body.addRoundedRect(thumb, thumbRadius, thumbRadius);
    painter.fillPath(body, Qt::white);
    QPainterPath border;
    // Inset by a quarter pixel, half the pen's width, so the stroke stays inside the thumb's edge.
    border.addRoundedRect(thumb.adjusted(0.25, 0.25, -0.25, -0.25), thumbRadius - 0.25, thumbRadius - 0.25);
    painter.strokePath(border, QPen(QColor::fromRgbF(0, 0, 0, 0.16f), 0.5));
    painter.restore();
}

void SettingsSlider::updateValue(double x) {
    // The share of the track goes on unlimited: it is below 0 or above 1 when a drag leaves the
    // widget. What is announced is read back from the binding, so it is the value the binding now
    // gives, not the one asked for.
    value_.set(Geometry::value(x / trackWidth(), lower_, upper_, step_));
    update();
    Accessibility::valueChanged(this, value_.get());
}

void SettingsSlider::writeValue(double value) {
    value = std::clamp(value, std::min(lower_, upper_), std::max(lower_, upper_));
    // Steps count from the lower end, not from zero: from 1 to 10 by 2, a value of 4.2 is 1.6
    // steps up, rounds to 2 and gives 5. The outer clamp is for ranges that are not a whole number
    // of steps: there 10 is 4.5 steps up, rounds to 5 and gives 11, which is held at 10.
    if (step_ > 0) value = std::clamp(lower_ + std::round((value - lower_) / step_) * step_, lower_, upper_);
    value_.set(value);
    update();
    Accessibility::valueChanged(this, value);
    // Only this path passes on the row's wording; pointer moves skip it, and so does a slider
    // without a value text.
    if (const auto shown = accessibleValueText()) Accessibility::sayValue(this, *shown);
}

std::optional<QString> SettingsSlider::accessibleValueText() const {
    if (!valueText_) return std::nullopt;
    return valueText_();
}

std::optional<AccessibleControl::Range> SettingsSlider::accessibleRange() const {
    return Range{value_.get(), lower_, upper_, step_};
}

void SettingsSlider::setAccessibleValue(double value) { writeValue(value); }

void SettingsSlider::keyPressEvent(QKeyEvent* event) {
    // A slider without steps moves by a hundredth of its range. The page below is at least one
    // step: over 0 to 8 by 1, a tenth is 0.8 and rounds to 1; over 0 to 100 by 1 it is 10.
    const double step = step_ > 0 ? step_ : (upper_ - lower_) / 100;
    // A tenth of the range, in whole steps.
    const double page = step * std::max(1.0, std::round((upper_ - lower_) / 10 / step));
    const double now = value_.get();
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down: writeValue(now - step); break;
        case Qt::Key_Right:
        case Qt::Key_Up: writeValue(now + step); break;
        case Qt::Key_PageDown: writeValue(now - page); break;
        case Qt::Key_PageUp: writeValue(now + page); break;
        case Qt::Key_Home: writeValue(lower_); break;
        case Qt::Key_End: writeValue(upper_); break;
        // Returns before the accept below, so a key the slider has no use for can go on to the
        // parent widget.
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void SettingsSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press is the drag's first change: a click already writes.
    setDragging(true);
    updateValue(event->position().x());
    event->accept();
}

void SettingsSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    updateValue(event->position().x());
}

void SettingsSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setDragging(false);
}

void SettingsSlider::enterEvent(QEnterEvent*) {
    hovering_ = true;
    animateThumb(200);
}

void SettingsSlider::leaveEvent(QEvent*) {
    hovering_ = false;
    animateThumb(200);
}

void SettingsSlider::setDragging(bool dragging) {
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    animateThumb(180);
}

void SettingsSlider::animateThumb(int milliseconds) {
    thumbAnimation_.stop();
    thumbAnimation_.setDuration(milliseconds);
    // Starting from the scale shown now avoids a jump when the state changes halfway through an
    // animation: a release at 1.05 with the pointer still over the slider runs from 1.05 to 1.03.
    // Callers set dragging_ or hovering_ first, as the end value is worked out from them here.
    thumbAnimation_.setStartValue(thumbScale_);
    thumbAnimation_.setEndValue(targetThumbScale(dragging_, hovering_));
    thumbAnimation_.start();
}

}  // namespace lumenvale
