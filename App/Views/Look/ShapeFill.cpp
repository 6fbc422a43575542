/*
 * Fills a plain rectangle when a non-empty dirty area lies wholly inside the shape, and the full
 * path otherwise.
 */
#include "App/Views/Look/ShapeFill.hpp"

#include <QPainter>

namespace lumenvale {

void fillShape(QPainter& painter, const QPainterPath& shape, const QBrush& brush, const QRect& dirty) {
    if (!dirty.isEmpty() && shape.contains(QRectF(dirty))) {
        painter.fillRect(dirty, brush);
        return;
    }
    painter.fillPath(shape, brush);
}

}  // namespace lumenvale
