/*
 * Draws a capsule with a dot and a text, its colours chosen once in the constructor from the tone
 * or, without one, from the enabled flag. The size is also fixed there from the measured text, so
 * another text or state takes a new pill. paintEvent uses the stored colours and the same spacing
 * constants as sizeHint.
 */
#include "App/DiagnosticsUI/Views/DiagnosticsStatusPill.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace {

QColor faded(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Dot and text share the full colour here, while the neutral look gives them different ones.
DiagnosticsStatusPill::Colors toned(const QColor& color) {
    return {color, color, faded(color, 0.1), faded(color, 0.18)};
}

}  // namespace

DiagnosticsStatusPill::DiagnosticsStatusPill(const QString& text, bool enabled, std::optional<Tone> tone,
                                             QWidget* parent)
    : QWidget(parent), text_(text), colors_(colors(enabled, tone)) {
    // The font must be set before the size is fixed, since sizeHint measures the text with it.
    setFont(Theme::font(textSize, Theme::Weight::medium));
    setFixedSize(sizeHint());
}

DiagnosticsStatusPill::Colors DiagnosticsStatusPill::colors(bool enabled, std::optional<Tone> tone) {
    // A given tone wins over the flag: failure stays failure even when enabled is true.
    const Tone look = tone.value_or(enabled ? Tone::pass : Tone::neutral);
    switch (look) {
        case Tone::pass:
            return toned(Theme::success());
        case Tone::warning:
            return toned(Theme::warning());
        case Tone::failure:
            return toned(Theme::danger());
        case Tone::neutral:
            break;
    }
    return {Theme::txQuat(), Theme::txSecondary(), Theme::white(0.035), Theme::lineSoft()};
}

QSize DiagnosticsStatusPill::sizeHint() const {
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text_);
    // The fixed part is 2 * 9 + 8 + 5 = 31, so a text 50.2 px wide gives 81.2, rounded up to 82 to
    // keep the last glyph whole.
    return {static_cast<int>(std::ceil(2 * horizontalPadding + dotDiameter + gap + textWidth)), pillHeight};
}

void DiagnosticsStatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    // Half the height, 14 px, turns the short sides into full half circles.
    const double radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors_.fill);
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors_.border, 0.5));
    painter.drawRoundedRect(capsule.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);

    painter.setPen(Qt::NoPen);
    painter.setBrush(colors_.dot);
    painter.drawEllipse(QRectF(horizontalPadding, (capsule.height() - dotDiameter) / 2, dotDiameter, dotDiameter));
    painter.setPen(colors_.text);
    const double textLeft = horizontalPadding + dotDiameter + gap;
    painter.drawText(QRectF(textLeft, 0, capsule.width() - textLeft, capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace lumenvale
