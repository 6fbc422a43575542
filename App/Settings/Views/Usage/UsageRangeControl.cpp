#include "App/Settings/Views/Usage/UsageRangeControl.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

UsageRangeControl::UsageRangeControl(UsageRange range, std::function<void(UsageRange)> choose, QWidget* parent)
    : QWidget(parent), range_(range), choose_(std::move(choose)) {
    setFixedSize(sizeHint());
}

void UsageRangeControl::setRange(UsageRange range) {
    if (range == range_) return;
    range_ = range;
    update();
}

QSize UsageRangeControl::sizeHint() const {
    const double count = static_cast<double>(allUsageRanges.size());
    const double track = 2 * inset + count * segmentWidth + (count - 1) * segmentSpacing;
    return {static_cast<int>(track + 2 * overhang), static_cast<int>(segmentHeight + 2 * inset)};
}

QRectF UsageRangeControl::trackRect() const {
    return QRectF(rect()).adjusted(overhang, 0, -overhang, 0);
}

QRectF UsageRangeControl::segmentRect(std::size_t index) const {
    const QRectF track = trackRect();
    return {track.left() + inset + static_cast<double>(index) * (segmentWidth + segmentSpacing), track.top() + inset,
            segmentWidth, segmentHeight};
}

std::optional<UsageRange> UsageRangeControl::segmentAt(const QPointF& point) const {
    std::optional<UsageRange> nearest;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t index = 0; index < allUsageRanges.size(); ++index) {
        const QRectF segment = segmentRect(index);
        if (segment.contains(point)) return allUsageRanges[index];
        if (!segment.adjusted(-hitGrowX, -hitGrowY, hitGrowX, hitGrowY).contains(point)) continue;
        const double distance = std::abs(point.x() - segment.center().x());
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = allUsageRanges[index];
        }
    }
    return nearest;
}

void UsageRangeControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, 10, 10);
    painter.fillPath(trackShape, QColor::fromRgbF(0, 0, 0, 0.16f));
    painter.setPen(QPen(Theme::white(0.1), 0.5));
    painter.drawRoundedRect(track.adjusted(0.25, 0.25, -0.25, -0.25), 9.75, 9.75);
    painter.setFont(Theme::font(12.5, Theme::Weight::bold));
    for (std::size_t index = 0; index < allUsageRanges.size(); ++index) {
        const QRectF segment = segmentRect(index);
        const bool selected = allUsageRanges[index] == range_;
        if (selected) {
            QPainterPath pill;
            pill.addRoundedRect(segment, 7, 7);
            painter.fillPath(pill, Theme::white(0.12));
        }
        painter.setPen(selected ? Theme::txPrimary() : Theme::txSecondary());
        painter.drawText(segment, Qt::AlignCenter, qt(label(allUsageRanges[index])));
    }
}

void UsageRangeControl::mousePressEvent(QMouseEvent* event) { event->accept(); }

void UsageRangeControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto chosen = segmentAt(event->position());
    if (!chosen) return;
    setRange(*chosen);
    if (choose_) choose_(*chosen);
}

}  // namespace lumenvale
