/*
 * Picks the dot's colour and fills the circle, restoring the painter's state so that later drawing
 * is unaffected.
 */
#include "App/History/Views/RecDot.hpp"

#include <QPainter>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale::RecDot {

QColor color(bool rec) { return rec ? Theme::danger() : Theme::white(0.2); }

void paint(QPainter& painter, const QPointF& centre, bool rec) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(rec));
    // drawEllipse takes radii: 7 / 2 = 3.5.
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
    painter.restore();
}

}  // namespace lumenvale::RecDot
