/*
 * Measures a line of text against a box and draws it with an adjusted copy of the font, so the
 * struct itself stays unchanged.
 */
#include "App/Settings/Views/Usage/UsageFittedText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace lumenvale {

double UsageFittedText::scaleIn(double width) const {
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0) return 1;
    // A text 100 wide gets 0.8 in a box of 80. In a box of 40 it is held at minimumScale if that
    // is above 0.4.
    return std::max(minimumScale, width / natural);
}

void UsageFittedText::draw(QPainter& painter, const QRectF& box) const {
    QFont shown = font;
    const double scale = scaleIn(box.width());
    // The size is cut to whole pixels, so 12 at 0.8 becomes 9. The font must be sized in pixels,
    // since pixelSize() returns -1 for one sized in points.
    if (scale < 1) shown.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    const QFontMetricsF metrics(shown);
    painter.save();
    painter.setFont(shown);
    painter.setPen(color);
    painter.drawText(box, static_cast<int>(alignment) | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, box.width()));
    painter.restore();
}

}  // namespace lumenvale
