/*
 * Places its buttons by hand, without a QLayout. The sum of the hinted widths decides between row
 * and column, and the height calculation and place() share that one test so that they agree.
 */
#include "App/Settings/Views/Advanced/DiagnosticsButtonGroup.hpp"

#include <algorithm>

namespace lumenvale {

DiagnosticsButtonGroup::DiagnosticsButtonGroup(const std::vector<QWidget*>& buttons, QWidget* parent)
    : QWidget(parent), buttons_(buttons) {
    // Reparenting passes ownership to the group; the vector just keeps the order.
    for (QWidget* button : buttons_) button->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int DiagnosticsButtonGroup::rowWidth() const {
    int width = 0;
    for (const QWidget* button : buttons_) width += button->sizeHint().width();
    // size() is unsigned, so an empty group must skip the subtraction. Widths 80, 80 and 80 give
    // 240 + 16 = 256.
    if (!buttons_.empty()) width += spacing * static_cast<int>(buttons_.size() - 1);
    return width;
}

// A width of exactly rowWidth() still counts as a row, which sizeHint() relies on.
bool DiagnosticsButtonGroup::isStacked(int width) const { return width < rowWidth(); }

int DiagnosticsButtonGroup::heightForWidth(int width) const {
    int height = 0;
    if (isStacked(width)) {
        for (const QWidget* button : buttons_) height += button->sizeHint().height();
        if (!buttons_.empty()) height += spacing * static_cast<int>(buttons_.size() - 1);
        return height;
    }
    for (const QWidget* button : buttons_) height = std::max(height, button->sizeHint().height());
    return height;
}

QSize DiagnosticsButtonGroup::sizeHint() const { return {rowWidth(), heightForWidth(rowWidth())}; }

QSize DiagnosticsButtonGroup::minimumSizeHint() const {
    int width = 0;
    for (const QWidget* button : buttons_) width = std::max(width, button->minimumSizeHint().width());
    return {width, heightForWidth(width)};
}

void DiagnosticsButtonGroup::resizeEvent(QResizeEvent*) { place(); }

void DiagnosticsButtonGroup::place() {
    if (isStacked()) {
        int top = 0;
        for (QWidget* button : buttons_) {
            const QSize size = button->sizeHint();
            // A button wider than the group shrinks to fit; in a group 100 px wide, an 80 px
            // button starts at x = 20.
            const int buttonWidth = std::min(size.width(), width());
            button->setGeometry(width() - buttonWidth, top, buttonWidth, size.height());
            top += size.height() + spacing;
        }
        return;
    }
    // Runs from the last button to the first: at width 300 with hints 80 and 90, the last starts
    // at 210 and the first at 122.
    int right = width();
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        const QSize size = (*it)->sizeHint();
        right -= size.width();
        (*it)->setGeometry(right, (height() - size.height()) / 2, size.width(), size.height());
        right -= spacing;
    }
}

}  // namespace lumenvale
