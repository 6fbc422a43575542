#pragma once
#include <QRectF>
#include <QString>

class QPainter;

namespace lumenvale {

// A day's title above its rows: 13.5-point semibold at 48 % of the primary text colour, 26 points in, 42 high.
namespace HistoryDateHeader {

inline constexpr double height = 42;
inline constexpr double horizontalPadding = 26;

void paint(QPainter& painter, const QRectF& rect, const QString& title);

}  // namespace HistoryDateHeader

}  // namespace lumenvale
