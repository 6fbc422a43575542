/*
 * Turns a looping 0 to 360 animation into a rotating arc: each value is stored as the angle and
 * asks for a repaint, which draws the faint ring first and the arc over it. The animation runs
 * only between the show and hide events.
 */
#include "App/Views/Controls/ArcSpinner.hpp"

#include <QPainter>
#include <QPen>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

ArcSpinner::ArcSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    spin_.setStartValue(0.0);
    spin_.setEndValue(360.0);
    spin_.setDuration(900);
    spin_.setLoopCount(-1);
    QObject::connect(&spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update();
    });
}

void ArcSpinner::showEvent(QShowEvent*) { spin_.start(); }
void ArcSpinner::hideEvent(QHideEvent*) { spin_.stop(); }

void ArcSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = Theme::accent();
    faint.setAlphaF(faint.alphaF() * 0.2f);
    painter.setPen(QPen(faint, 2));
    const QRectF ring(2, 2, side - 4, side - 4);
    painter.drawEllipse(ring);
    painter.setPen(QPen(Theme::accent(), 2, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree and grow counter-clockwise, so the minus sign turns the
    // arc clockwise: at 90 it starts at -1440, six o'clock.
    painter.drawArc(ring, static_cast<int>(-angle_ * 16), 100 * 16);
}

}  // namespace lumenvale
