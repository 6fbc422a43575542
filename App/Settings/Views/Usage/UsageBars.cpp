/*
 * Shares the widget's width among the buckets as equal cells and turns mouse events into calls of
 * two callbacks. Painting, hit testing and tooltips take their cells from the same layout
 * function, so they agree on where a cell lies. A pointer move goes through cellAt to pointerAt,
 * which reports only a change of cell. The owner answers by calling setBars, possibly while the
 * mouse event is still being handled.
 */
#include "App/Settings/Views/Usage/UsageBars.hpp"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace lumenvale {

UsageBars::UsageBars(HoverReport onHover, PinReport onTogglePinned, QWidget* parent)
    : QWidget(parent), onHover_(std::move(onHover)), onTogglePinned_(std::move(onTogglePinned)) {
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

void UsageBars::setBars(std::vector<UsageBucket> buckets, bool showsInlineValues,
                        std::optional<std::string> activeBucketID, std::optional<std::string> pinnedBucketID) {
    // An index into the old buckets means nothing in new ones, so it is dropped without a leave
    // report. Equal buckets keep it: the chart card calls this after each hover report, and a
    // reset there would make the next move report the same cell again.
    if (buckets != buckets_) pointerCell_.reset();
    buckets_ = std::move(buckets);
    showsInlineValues_ = showsInlineValues;
    activeBucketID_ = std::move(activeBucketID);
    pinnedBucketID_ = std::move(pinnedBucketID);
    update();
}

UsageBars::Layout UsageBars::layout(std::size_t count, double width) {
    // No bucket is laid out like one, which keeps the division below from meeting zero.
    const double n = count < 2 ? 1.0 : static_cast<double>(count);
    Layout result;
    double largest = 42;
    if (count >= 21) {
        result.gap = 4;
        largest = 8;
    } else if (count >= 9) {
        result.gap = 8;
        largest = 22;
    }
    // 7 buckets in a width of 700 have gaps of 14: the room is 700 - 84 = 616, a cell is 88 wide
    // and the bar is held to 42. 30 buckets in 320 have gaps of 4: the room is 204, and cell and
    // bar are both 6.8 wide.
    const double room = std::max(0.0, width - result.gap * (n - 1));
    result.barWidth = std::min(std::max(room / n, 5.0), largest);
    result.cellWidth = room / n;
    return result;
}

std::int64_t UsageBars::maxMinutes() const {
    // Starting at 1 gives the bars a usable divisor when there are no buckets or all are at zero.
    std::int64_t largest = 1;
    for (const auto& bucket : buckets_) largest = std::max(largest, bucket.minutes);
    return largest;
}

std::vector<UsageBarCell> UsageBars::cells() const {
    const Layout shape = layout(buckets_.size(), width());
    std::vector<UsageBarCell> result;
    for (const auto& bucket : buckets_) {
        result.push_back(UsageBarCell{bucket, maxMinutes(), shape.barWidth,
                                      showsInlineValues_ && buckets_.size() < 17, activeBucketID_ == bucket.label,
                                      pinnedBucketID_ == bucket.label});
    }
    return result;
}

QRectF UsageBars::cellRect(std::size_t index) const {
    const Layout shape = layout(buckets_.size(), width());
    const double left = static_cast<double>(index) * (shape.cellWidth + shape.gap);
    return {left, rowHeight - UsageBarCell::height, shape.cellWidth, UsageBarCell::height};
}

// A point in the gap between two cells, or in the 20 pixels above them, belongs to no cell.
std::optional<std::size_t> UsageBars::cellAt(const QPointF& point) const {
    for (std::size_t index = 0; index < buckets_.size(); ++index) {
        if (cellRect(index).contains(point)) return index;
    }
    return std::nullopt;
}

void UsageBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto all = cells();
    for (std::size_t index = 0; index < all.size(); ++index) all[index].paint(painter, cellRect(index));
}

void UsageBars::pointerAt(std::optional<std::size_t> index) {
    if (index == pointerCell_) return;
    const auto left = pointerCell_;
    // Stored before the reports go out, because a handler may call setBars, and a reset made there
    // must not be overwritten afterwards.
    pointerCell_ = index;
    if (left && *left < buckets_.size() && onHover_) onHover_(buckets_[*left], false);
    if (index && onHover_) onHover_(buckets_[*index], true);
}

void UsageBars::mouseMoveEvent(QMouseEvent* event) { pointerAt(cellAt(event->position())); }

void UsageBars::leaveEvent(QEvent*) { pointerAt(std::nullopt); }

void UsageBars::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto index = cellAt(event->position()); index && onTogglePinned_) onTogglePinned_(buckets_[*index]);
}

bool UsageBars::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto index = cellAt(help->pos())) {
            const auto all = cells();
            // The cell's rectangle makes Qt hide the tip once the pointer leaves it.
            QToolTip::showText(help->globalPos(), all[*index].toolTip(), this, cellRect(*index).toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace lumenvale
