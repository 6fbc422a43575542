/*
 * Lays out a row of text segments and paints them over a pill that marks the selected one. Input
 * only reports an index through onSelect_; selection_ changes when the owner answers with
 * setSelection, which also starts the slide. Layout, hit testing, painting and accessibility all
 * take their rectangles from segmentFrames, so they agree at any width. pill_ holds the frame
 * drawn now, which during a slide lies between two segments, and whatever changes the layout must
 * stop the slide and recompute it.
 */
#include "App/Views/Controls/SegmentedControl.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

// The font has to be set before pillFrame runs at the end, since the segment widths are measured
// with it.
SegmentedControl::SegmentedControl(QStringList items, int selection, bool fillsWidth,
                                   std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selection_(selection), fillsWidth_(fillsWidth),
      onSelect_(std::move(onSelect)) {
    setFont(Theme::font(12.5, Theme::Weight::medium));
    setSizePolicy(fillsWidth_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The keyboard reaches it by Tab; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    // Close to a spring of response 0.24 s and damping 0.82: quick, with a trace of overshoot.
    slide_.setDuration(slideMilliseconds);
    QEasingCurve curve(QEasingCurve::OutBack);
    curve.setOvershoot(0.6);
    slide_.setEasingCurve(curve);
    // Each animation step replaces the frame that paintEvent draws.
    QObject::connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pill_ = value.toRectF();
        update();
    });
    pill_ = pillFrame();
}

// With 3 items, 0 to 2 are valid, while -1 and 3 give no pill. pillFrame relies on this check
// before it indexes the frames.
std::optional<int> SegmentedControl::pillIndex(int selection, int count) {
    if (selection < 0 || selection >= count) return std::nullopt;
    return selection;
}

// Two segments of 60 and 80 have a natural width of 2 × 2 + 2 + 140 = 146. Filling 166, each gains
// 10: the first spans 2 to 72, the second 74 to 164, which leaves the outer padding of 2.
std::vector<QRectF> SegmentedControl::segmentFrames(double width) const {
    const QFontMetricsF metrics(font());
    const double height = std::ceil(metrics.height()) + segmentVerticalPadding * 2;
    std::vector<double> widths;
    // The lower bound of 0 keeps an empty list from counting a negative gap.
    double natural = outerPadding * 2 + spacing * std::max<qsizetype>(0, items_.size() - 1);
    for (const QString& item : items_) {
        widths.push_back(std::ceil(metrics.horizontalAdvance(item)) + segmentHorizontalPadding * 2);
        natural += widths.back();
    }
    // Filling the width, the room left over is shared alike.
    const double extra = fillsWidth_ && !widths.empty() && width > natural ? (width - natural) / widths.size() : 0;
    std::vector<QRectF> frames;
    double x = outerPadding;
    for (const double segment : widths) {
        frames.emplace_back(x, outerPadding, segment + extra, height);
        x += segment + extra + spacing;
    }
    return frames;
}

std::optional<QRectF> SegmentedControl::pillFrame() const {
    const auto index = pillIndex(selection_, static_cast<int>(items_.size()));
    if (!index) return std::nullopt;
    return segmentFrames(width())[static_cast<std::size_t>(*index)];
}

QSize SegmentedControl::sizeHint() const {
    // A width of 0 is never above the natural width, so no room is shared out and the frames keep
    // their natural sizes.
    const auto frames = segmentFrames(0);
    const QFontMetricsF metrics(font());
    const double height = std::ceil(metrics.height()) + segmentVerticalPadding * 2 + outerPadding * 2;
    const double width = frames.empty() ? outerPadding * 2 : frames.back().right() + outerPadding;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(height)};
}

// The selected index is kept, so a shorter list can leave it outside the items, and then no pill
// is shown. A running slide is stopped because it heads for a frame of the old layout.
void SegmentedControl::setItems(QStringList items) {
    if (items == items_) return;
    items_ = std::move(items);
    slide_.stop();
    pill_ = pillFrame();
    updateGeometry();
    update();
}

void SegmentedControl::setSelection(int selection) {
    if (selection == selection_) return;
    // Taken before anything moves: during a slide this is the frame in between, so a new slide
    // starts where the pill is seen.
    const auto from = pill_;
    const int before = selection_;
    selection_ = selection;
    QAccessible::State checked;
    checked.checked = true;
    // Both segments are announced after selection_ has changed, so accessibleItem already gives
    // their new checked states.
    Accessibility::itemStateChanged(this, before, checked);
    Accessibility::itemStateChanged(this, selection_, checked);
    if (hasFocus()) Accessibility::itemFocused(this, selection_);
    const auto to = pillFrame();
    // The old slide must end before the pill is placed, or its next step would overwrite the new
    // frame.
    slide_.stop();
    // Without a frame at both ends, or while hidden, there is nothing to animate and the pill
    // jumps, or disappears if the new selection is outside the items.
    if (from && to && isVisible()) {
        slide_.setStartValue(*from);
        slide_.setEndValue(*to);
        slide_.start();
    } else {
        pill_ = to;
    }
    update();
}

// The frames can depend on the width, so both the pill and the end of a running slide would be out
// of date.
void SegmentedControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    slide_.stop();
    pill_ = pillFrame();
}

void SegmentedControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The widget takes the keyboard focus as a whole, so the selected segment is named as the
    // focused item.
    Accessibility::itemFocusedAfterControl(this, selection_);
}

// Acts on the press, not the release, and reports the selected segment too if it is pressed again.
// A press in a gap picks nothing but is still accepted, so it does not go on to the parent.
void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const auto frames = segmentFrames(width());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].contains(event->position())) {
            if (onSelect_) onSelect_(static_cast<int>(i));
            break;
        }
    }
    event->accept();
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Other keys, and arrows with a modifier, are left to QWidget, which lets the parent handle
    // them.
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int next = std::clamp(selection_ + step, 0, static_cast<int>(items_.size()) - 1);
    // At either end the clamp returns the current index, so nothing is reported: with 3 items,
    // Right on 2 gives 3, clamped to 2.
    if (next != selection_ && onSelect_) onSelect_(next);
    event->accept();
}

AccessibleControl::Item SegmentedControl::accessibleItem(int index) const {
    const auto frames = segmentFrames(width());
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size()) return {};
    return {.name = items_[index],
            .role = QAccessible::RadioButton,
            .rect = frames[static_cast<std::size_t>(index)].toAlignedRect(),
            .selected = index == selection_,
            .checkable = true,
            .checked = index == selection_,
            .focused = hasFocus() && index == selection_};
}

// Takes the same path as a click, so the owner must answer with setSelection here too.
void SegmentedControl::pressAccessibleItem(int index) {
    if (index >= 0 && index < items_.size() && onSelect_) onSelect_(index);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(Theme::disabledOpacity);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(track, Theme::white(0.06));
    if (pill_) {
        QPainterPath shadow;
        shadow.addRoundedRect(pill_->translated(0, 1), 5, 5);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.35f));
        QPainterPath pill;
        pill.addRoundedRect(*pill_, 5, 5);
        painter.fillPath(pill, Theme::bgElevated2());
        QPainterPath border;
        // Inset by half of the 0.5 pen, with the radius reduced to match, so the line stays within
        // the pill.
        border.addRoundedRect(pill_->adjusted(0.25, 0.25, -0.25, -0.25), 4.75, 4.75);
        painter.setPen(QPen(Theme::white(0.08), 0.5));
        painter.drawPath(border);
    }
    const auto frames = segmentFrames(width());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The colour follows selection_, not the pill, so the titles switch at once while the pill
        // is still sliding.
        painter.setPen(static_cast<int>(i) == selection_ ? Theme::txPrimary() : Theme::txSecondary());
        painter.drawText(frames[i], Qt::AlignCenter | Qt::TextSingleLine, items_[static_cast<qsizetype>(i)]);
    }
}

}  // namespace lumenvale
