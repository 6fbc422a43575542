/*
 * Paints a checkable button as a rounded track with a round knob; QAbstractButton keeps the on/off
 * state and flips it on a click.
 */
#include "App/Views/Controls/SwitchToggle.hpp"

#include <QPainter>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

SwitchToggle::SwitchToggle(bool isOn, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setChecked(isOn);
    setFixedSize(trackWidth, trackHeight);
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Theme::accent() : Theme::white(0.16));
    if (!isEnabled()) painter.setOpacity(Theme::disabledOpacity);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = track.height() - 4;
    // The track is 32 × 18, so the knob is 14 wide and starts at 2 when off and at 32 - 2 - 14 =
    // 16 when on.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    // The knob's shadow, half a unit lower.
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.2f));
    painter.drawEllipse(QRectF(x, 2.5, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, 2, knob, knob));
}

}  // namespace lumenvale
