/*
 * Draws a row of segments, one for each usage range, and lets the mouse, the arrow keys or
 * assistive technology choose one. range_ is the single state behind painting, keyboard steps and
 * accessible items. setRange changes it and announces the change without calling choose_; the
 * input paths call choose_ after it, so the owner may set the same range again from the callback
 * and nothing more happens.
 */
#include "App/Settings/Views/Usage/UsageRangeControl.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

UsageRangeControl::UsageRangeControl(UsageRange range, std::function<void(UsageRange)> choose, QWidget* parent)
    : QWidget(parent), range_(range), choose_(std::move(choose)) {
    setFixedSize(sizeHint());
    // The keyboard reaches it by Tab; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(qt(localized("统计时段")));
}

// Position of the current range in allUsageRanges; a range not found there counts as 0.
int UsageRangeControl::index() const {
    for (std::size_t at = 0; at < allUsageRanges.size(); ++at) {
        if (allUsageRanges[at] == range_) return static_cast<int>(at);
    }
    return 0;
}

void UsageRangeControl::setRange(UsageRange range) {
    if (range == range_) return;
    // The old position must be taken before range_ changes. The announcements come after the
    // change, so a reader that asks for the items in response gets the new state.
    const int before = index();
    range_ = range;
    QAccessible::State checked;
    checked.checked = true;
    Accessibility::itemStateChanged(this, before, checked);
    Accessibility::itemStateChanged(this, index(), checked);
    if (hasFocus()) Accessibility::itemFocused(this, index());
    update();
}

// Path of the arrow keys and accessible presses; picking the current range again does not call
// choose_.
void UsageRangeControl::pick(UsageRange range) {
    if (range == range_) return;
    setRange(range);
    if (choose_) choose_(range);
}

AccessibleControl::Item UsageRangeControl::accessibleItem(int at) const {
    // An index out of range yields an empty item. Focus belongs to the whole control and is
    // reported on the chosen segment.
    if (at < 0 || at >= accessibleItemCount()) return {};
    const bool chosen = at == index();
    return {.name = qt(label(allUsageRanges[static_cast<std::size_t>(at)])),
            .role = QAccessible::RadioButton,
            .rect = segmentRect(static_cast<std::size_t>(at)).toAlignedRect(),
            .selected = chosen,
            .checkable = true,
            .checked = chosen,
            .focused = chosen && hasFocus()};
}

void UsageRangeControl::pressAccessibleItem(int at) {
    if (at >= 0 && at < accessibleItemCount()) pick(allUsageRanges[static_cast<std::size_t>(at)]);
}

void UsageRangeControl::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Steps stop at the ends and do not wrap: Left on the first segment gives -1, clamped to 0, so
    // pick does nothing, yet the key counts as handled.
    const int next = std::clamp(index() + step, 0, accessibleItemCount() - 1);
    pick(allUsageRanges[static_cast<std::size_t>(next)]);
    event->accept();
}

void UsageRangeControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The base handler runs first; then the chosen segment is announced as the focused item.
    Accessibility::itemFocusedAfterControl(this, index());
}

QSize UsageRangeControl::sizeHint() const {
    const double count = static_cast<double>(allUsageRanges.size());
    // One gap fewer than segments: four segments would take four widths and three gaps. The
    // overhang on both sides leaves room where clicks just beside the track still reach the
    // widget.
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

// A direct hit wins at once. Otherwise the grown rectangles may overlap, and the nearest centre in
// x decides: with centres at 30 and 90, a point at 62 is 32 and 28 away and goes to the second. On
// a tie the earlier segment stays; outside them all the result is empty.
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

// Accepting the press keeps it from the parent and makes Qt send the matching release here.
void UsageRangeControl::mousePressEvent(QMouseEvent* event) { event->accept(); }

// The choice is made where the button is released: dragging to another segment chooses that one,
// and letting go away from them all chooses nothing. Unlike pick, this calls choose_ for the
// current range too.
void UsageRangeControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto chosen = segmentAt(event->position());
    if (!chosen) return;
    setRange(*chosen);
    if (choose_) choose_(*chosen);
}

}  // namespace lumenvale
