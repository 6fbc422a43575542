/*
 * Fills a half-unit strip in the theme's line colour along the widget's bottom edge, across its
 * full width.
 */
#include "App/History/Views/WordStats/HistoryWordStatsHeader.hpp"

#include <QPainter>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

void HistoryWordStatsHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Theme::line());
}

}  // namespace lumenvale
