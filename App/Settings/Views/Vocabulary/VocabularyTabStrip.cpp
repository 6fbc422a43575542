/*
 * Paints a row of equally wide tabs and reports the one asked for. Clicks, arrow keys and the
 * screen reader's presses end in the clicked_ callback and leave selected_ alone; setTabs() brings
 * the new titles and selection and repaints. Painting, hit testing and the accessible items share
 * labelRect().
 */
#include "App/Settings/Views/Vocabulary/VocabularyTabStrip.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "App/Settings/Views/Vocabulary/VocabularyPaint.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace vocabulary_tab_strip {

constexpr double kPadding = 4;
constexpr double kSpacing = 4;
constexpr double kLabelHeight = 30;
// Labels are 4 apart but reach 6 to the side, so neighbouring reaches overlap and tabAt() has to
// decide. The reach of 4 up and down equals the padding and so fills the strip's height.
constexpr double kReachX = 6;
constexpr double kReachY = 4;

}  // namespace vocabulary_tab_strip

VocabularyTabStrip::VocabularyTabStrip(std::function<void(std::size_t)> clicked, QWidget* parent)
    : QWidget(parent), clicked_(std::move(clicked)) {
    setFixedHeight(static_cast<int>(vocabulary_tab_strip::kPadding + vocabulary_tab_strip::kLabelHeight +
                                    vocabulary_tab_strip::kPadding));
    // The keyboard reaches it by Tab; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(qt(localized("词表")));
}

void VocabularyTabStrip::setTabs(std::vector<QString> titles, std::size_t selected) {
    // Taken before selected_ is overwritten; the reader is told only after the new titles are in
    // place, as accessibleItem() reads them.
    const bool moved = selected != selected_;
    titles_ = std::move(titles);
    selected_ = selected;
    if (moved && hasFocus()) Accessibility::itemFocused(this, static_cast<int>(selected_));
    update();
}

AccessibleControl::Item VocabularyTabStrip::accessibleItem(int index) const {
    // Checked while still signed; a negative index cast to size_t would become a huge one.
    if (index < 0 || index >= accessibleItemCount()) return {};
    const auto at = static_cast<std::size_t>(index);
    return {.name = titles_[at],
            .role = QAccessible::PageTab,
            .rect = labelRect(at).toAlignedRect(),
            .selected = at == selected_,
            .focused = at == selected_ && hasFocus()};
}

void VocabularyTabStrip::pressAccessibleItem(int index) {
    if (index >= 0 && index < accessibleItemCount() && clicked_) clicked_(static_cast<std::size_t>(index));
}

void VocabularyTabStrip::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // An empty strip has to leave here, or the clamp below would get an upper bound of -1, under
    // its lower one.
    if (step == 0 || event->modifiers() != Qt::NoModifier || titles_.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int next = std::clamp(static_cast<int>(selected_) + step, 0, accessibleItemCount() - 1);
    // At either end the clamp gives back the open tab, so nothing is reported, yet the key is
    // still accepted.
    if (static_cast<std::size_t>(next) != selected_ && clicked_) clicked_(static_cast<std::size_t>(next));
    event->accept();
}

void VocabularyTabStrip::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Accessibility::itemFocusedAfterControl(this, static_cast<int>(selected_));
}

QRectF VocabularyTabStrip::labelRect(std::size_t index) const {
    // At least 1, so that a strip without titles doesn't divide by zero.
    const double count = static_cast<double>(std::max<std::size_t>(1, titles_.size()));
    // At a width of 316 three tabs get (316 - 8 - 8) / 3 = 100 each, and the last one runs from
    // 212 to 312.
    const double share =
        (width() - 2 * vocabulary_tab_strip::kPadding - (count - 1) * vocabulary_tab_strip::kSpacing) / count;
    return {vocabulary_tab_strip::kPadding + static_cast<double>(index) * (share + vocabulary_tab_strip::kSpacing),
            vocabulary_tab_strip::kPadding, share, vocabulary_tab_strip::kLabelHeight};
}

// A label that contains the point wins at once, even over an earlier tab whose reach covers it.
// Outside all reaches the result is empty.
std::optional<std::size_t> VocabularyTabStrip::tabAt(QPointF point) const {
    std::optional<std::size_t> nearest;
    double nearestDistance = 0;
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        const QRectF label = labelRect(i);
        if (label.contains(point)) return i;
        if (!label
                 .adjusted(-vocabulary_tab_strip::kReachX, -vocabulary_tab_strip::kReachY,
                           vocabulary_tab_strip::kReachX, vocabulary_tab_strip::kReachY)
                 .contains(point))
            continue;
        // How far the point lies outside the label, sideways plus up or down. Between labels
        // ending at 104 and starting at 108, x = 105 is 1 from the first and 3 from the second, so
        // the first wins.
        const double distance = std::max({label.left() - point.x(), point.x() - label.right(), 0.0}) +
                                std::max({label.top() - point.y(), point.y() - label.bottom(), 0.0});
        // Strictly less, so a point midway stays with the earlier tab.
        if (!nearest || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void VocabularyTabStrip::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? tabAt(event->position()) : std::nullopt;
}

void VocabularyTabStrip::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the checks, so a press can't carry over to a later release; it counts only if
    // let go on the same tab.
    const auto pressed = std::exchange(pressed_, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed || tabAt(event->position()) != pressed) return;
    if (clicked_) clicked_(*pressed);
}

void VocabularyTabStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    VocabularyPaint::box(painter, QRectF(rect()), 10, QColor(0, 0, 0, 41), Theme::white(0.055), 0.5);
    const QFont font = Theme::font(12.5, Theme::Weight::bold);
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        const QRectF label = labelRect(i);
        const bool selected = i == selected_;
        if (selected) VocabularyPaint::box(painter, label, 7, Theme::white(0.12));
        VocabularyPaint::line(painter, label, titles_[i], font, selected ? Theme::txPrimary() : Theme::txSecondary(),
                              Qt::AlignCenter);
    }
}

}  // namespace lumenvale
