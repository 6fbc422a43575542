#pragma once
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace lumenvale {

// The faintly lit card of the usage views: white at 3.5 % in a rounded rectangle, with a hairline inside its edge.
namespace UsagePanelBackground {

QPainterPath shape(const QRectF& rect, double cornerRadius);
void paint(QPainter& painter, const QRectF& rect, double cornerRadius);

}  // namespace UsagePanelBackground

}  // namespace lumenvale
