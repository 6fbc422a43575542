/*
 * Draws one day's title left-aligned and vertically centred in the given rectangle, and restores
 * the painter afterwards, so the caller's pen and font are unchanged for what it paints next.
 */
#include "App/History/Views/HistoryDateHeader.hpp"

#include <QPainter>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale::HistoryDateHeader {

void paint(QPainter& painter, const QRectF& rect, const QString& title) {
    painter.save();
    QColor color = Theme::txPrimary();
    color.setAlphaF(0.48f);
    painter.setPen(color);
    painter.setFont(Theme::font(13.5, Theme::Weight::semibold));
    painter.drawText(rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
    painter.restore();
}

}  // namespace lumenvale::HistoryDateHeader
