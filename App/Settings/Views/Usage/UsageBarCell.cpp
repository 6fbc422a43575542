/*
 * Turns one bucket and a few display flags into the geometry, texts and painting of a chart bar.
 * The cell holds no position: the caller passes the rectangle, and vertical places are reckoned
 * from its bottom, as 16 + 9 + 150 + 9 + 16 = 200. Painting runs from back to front, so the glow
 * lies over the track but under the fill, and the pin's border ends up on top of both.
 */
#include "App/Settings/Views/Usage/UsageBarCell.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "App/Settings/Usage/UsageTexts.hpp"
#include "App/Settings/Views/Usage/UsageFittedText.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

double UsageBarCell::fillHeight() const {
    // The divisor is raised to at least 1 so that it is never zero. 30 of 120 minutes fill 0.25 *
    // 150 = 37.5, while 3 of 120 would fill 3.75 and get the stub of 8.
    const double share = static_cast<double>(bucket.minutes) / static_cast<double>(std::max<std::int64_t>(maxMinutes, 1));
    return std::max(minimumFill, share * trackHeight);
}

// Half the width rounds the ends of a narrow bar fully, 2.5 for a bar of 5. From a width of 18 on
// the radius stays at 9.
double UsageBarCell::cornerRadius() const { return std::min(barWidth / 2, 9.0); }

QString UsageBarCell::valueText() const {
    if (!showsValueLabel) return {};
    return bucket.minutes >= 1 ? qt(formatMinutes(bucket.minutes)) : QStringLiteral("0");
}

QString UsageBarCell::toolTip() const {
    return qt(bucket.label + " · " + formatMinutes(bucket.minutes) + " · " + formatRecordCount(bucket.count));
}

QRectF UsageBarCell::trackRect(const QRectF& cell) const {
    // In a cell whose bottom is at 220 the track starts at 220 - 200 + 16 + 9 = 45.
    const double top = cell.bottom() - height + lineHeight + spacing;
    return {cell.center().x() - barWidth / 2, top, barWidth, trackHeight};
}

void UsageBarCell::paint(QPainter& painter, const QRectF& cell) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double top = cell.bottom() - height;
    const QColor labelColor = isFocused ? Theme::txSecondary() : Theme::txTertiary();

    UsageFittedText{valueText(), Theme::font(11.5, isFocused ? Theme::Weight::semibold : Theme::Weight::medium),
                    labelColor, 0.58, Qt::AlignCenter}
        .draw(painter, QRectF(cell.left(), top, cell.width(), lineHeight));

    const QRectF track = trackRect(cell);
    const double radius = cornerRadius();
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, radius, radius);
    painter.fillPath(trackShape, Theme::white(isFocused ? 0.075 : 0.055));

    // fillHeight has no upper limit, so a bucket above maxMinutes is held to the track here.
    const double fill = std::min(fillHeight(), trackHeight);
    const QRectF fillRect(track.left(), track.bottom() - fill, track.width(), fill);
    if (isFocused) {
        // The glow: the accent at 28 % spread 7 points around the fill, one point down.
        QColor glow = Theme::accent();
        // The rings overlap, so the glow grows denser towards the fill: ring 7 adds an alpha of
        // about 0.013, ring 1 about 0.09.
        for (int ring = 7; ring >= 1; --ring) {
            glow.setAlphaF(0.28f * 0.32f * static_cast<float>(8 - ring) / 7.0f);
            QPainterPath halo;
            halo.addRoundedRect(fillRect.translated(0, 1).adjusted(-ring, -ring, ring, ring), radius + ring,
                                radius + ring);
            painter.fillPath(halo, glow);
        }
    }
    QLinearGradient gradient(fillRect.topLeft(), fillRect.bottomLeft());
    gradient.setColorAt(0, Theme::accentHi());
    gradient.setColorAt(1, Theme::accent());
    QPainterPath fillShape;
    // The radius may not exceed half the fill's height. A stub of 8 in a bar 22 wide gets 4
    // instead of 9.
    fillShape.addRoundedRect(fillRect, std::min(radius, fill / 2), std::min(radius, fill / 2));
    painter.fillPath(fillShape, gradient);

    if (isPinned) {
        QColor border = Theme::accentHi();
        border.setAlphaF(0.7f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }

    UsageFittedText{qt(bucket.label), Theme::font(showsValueLabel ? 11.5 : 8.5), labelColor, 0.68, Qt::AlignCenter}
        .draw(painter, QRectF(cell.left(), track.bottom() + spacing, cell.width(), lineHeight));
    painter.restore();
}

}  // namespace lumenvale
