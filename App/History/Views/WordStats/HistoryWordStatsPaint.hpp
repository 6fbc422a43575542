#pragma once
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "App/Views/Look/Theme.hpp"

class QLabel;
class QWidget;

namespace lumenvale::word_stats_panel_view {

using W = Theme::Weight;

// The drawing steps the word-statistics widgets share.
QColor withOpacity(QColor color, double factor);
QColor inactiveTint();
// One elided line of text in `rect`.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
double textWidth(const QFont& font, const QString& text);
double textHeight(const QFont& font);
// A rounded tile: white 0.045 fill, white 0.06 border of 0.5 inside.
void drawTileBackground(QPainter& painter, const QRectF& rect, double radius, double borderOpacity = 0.06);
// A plain-text label in `font` and `color`.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

}  // namespace lumenvale::word_stats_panel_view
