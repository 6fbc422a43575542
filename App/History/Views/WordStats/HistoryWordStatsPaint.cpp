/*
 * Holds the text, colour and tile drawing that the word-statistics widgets share. Measuring and
 * drawing both go through QFontMetricsF, so a rectangle sized with textWidth() fits the same text
 * in drawText(). The drawing functions leave their font, pen and brush set on the painter, so
 * callers set their own before drawing anything else.
 */
#include "App/History/Views/WordStats/HistoryWordStatsPaint.hpp"

#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>
#include <QPen>
#include <cmath>

namespace lumenvale::word_stats_panel_view {

QColor withOpacity(QColor color, double factor) {
    color.setAlphaF(static_cast<float>(color.alphaF() * factor));
    return color;
}

QColor inactiveTint() { return withOpacity(Theme::txSecondary(), 0.78); }

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment) {
    painter.setFont(font);
    painter.setPen(color);
    // The extra half unit keeps text that just fits from being elided over a rounding difference.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width() + 0.5);
    painter.drawText(rect, static_cast<int>(alignment) | Qt::TextSingleLine, shown);
}

// Rounded up, so an advance of 41.2 reserves 42 and the last glyph has room.
double textWidth(const QFont& font, const QString& text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }
double textHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

void drawTileBackground(QPainter& painter, const QRectF& rect, double radius, double borderOpacity) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::white(0.045));
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QPen(Theme::white(borderOpacity), 0.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen's width, which keeps the stroke inside the tile; the radius
    // shrinks by the same amount so the corners stay concentric with the fill.
    painter.drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // By default QLabel guesses the format and could render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace lumenvale::word_stats_panel_view
