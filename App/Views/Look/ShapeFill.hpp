#pragma once
#include <QBrush>
#include <QPainterPath>
#include <QRect>

class QPainter;

namespace lumenvale {

// Fills `shape` where a repaint of `dirty` needs it. A window's background is one large rounded shape, and a small
// repaint inside it (a spinner's step, a label's new text) would otherwise rasterise the whole shape again, which
// the raster engine spreads over its helper threads, waking each of them. Inside the shape a plain rectangle gives
// the same pixels; a repaint that reaches an edge or a corner fills the shape itself.
void fillShape(QPainter& painter, const QPainterPath& shape, const QBrush& brush, const QRect& dirty);

}  // namespace lumenvale
