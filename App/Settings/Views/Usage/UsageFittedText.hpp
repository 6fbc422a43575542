#pragma once
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace lumenvale {

// One line of usage text in a box: drawn at full size when it fits, else shrunk down to `minimumScale` of its size,
// and elided only when it is still too long at that scale.
struct UsageFittedText {
    QString text;
    QFont font;
    QColor color;
    double minimumScale = 1;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;

    // The scale the text is drawn at in `width` (1 down to minimumScale).
    double scaleIn(double width) const;
    void draw(QPainter& painter, const QRectF& box) const;
};

}  // namespace lumenvale
