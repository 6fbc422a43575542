#pragma once
#include <QColor>
#include <QPointF>

class QPainter;

namespace lumenvale {

// The 7-point dot at a row's start: red for the recording being made, faint white otherwise. It never blinks.
namespace RecDot {

inline constexpr double diameter = 7;

QColor color(bool rec);
void paint(QPainter& painter, const QPointF& centre, bool rec);

}  // namespace RecDot

}  // namespace lumenvale
