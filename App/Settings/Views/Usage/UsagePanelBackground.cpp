#include "App/Settings/Views/Usage/UsagePanelBackground.hpp"

#include <QPainter>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

QPainterPath UsagePanelBackground::shape(const QRectF& rect, double cornerRadius) {
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

void UsagePanelBackground::paint(QPainter& painter, const QRectF& rect, double cornerRadius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(rect, cornerRadius), Theme::white(0.035));
    // The border lies inside the edge: its centre line runs half a line width in.
    painter.setPen(QPen(Theme::line(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    painter.restore();
}

}  // namespace lumenvale
