/*
 * Draws a text in a capsule as wide as the text needs. Measuring and painting use the same font,
 * so the insets come out as intended.
 */
#include "App/Settings/Views/Usage/UsageCountPill.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

UsageCountPill::UsageCountPill(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The text is still empty here, so the pill starts at its two insets, 24 wide and 28 tall.
    setFixedSize(sizeHint());
}

void UsageCountPill::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // A fixed size does not follow the hint by itself, so it is set again for each new text.
    setFixedSize(sizeHint());
    update();
}

QSize UsageCountPill::sizeHint() const {
    const double textWidth = QFontMetricsF(Theme::font(textSize, Theme::Weight::bold)).horizontalAdvance(text_);
    return {static_cast<int>(std::ceil(2 * inset + textWidth)), height};
}

void UsageCountPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const double radius = frame.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(frame, radius, radius);
    painter.fillPath(capsule, Theme::white(0.06));
    painter.setPen(QPen(Theme::line(), 1));
    // Moving the outline half a pixel inwards keeps its full width inside the widget, which would
    // otherwise clip its outer half.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setFont(Theme::font(textSize, Theme::Weight::bold));
    painter.setPen(Theme::txSecondary());
    painter.drawText(frame, Qt::AlignCenter, text_);
}

}  // namespace lumenvale
