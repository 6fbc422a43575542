/*
 * Places two arrow buttons around a painted label and fits the widget to the label's width.
 * setState feeds it: a new label resizes the widget, resizeEvent then moves the forward button,
 * and a repaint shows the text. sizeHint, resizeEvent and paintEvent must add up the same widths,
 * and labelWidth is the term they share.
 */
#include "App/Settings/Views/Usage/UsageRangeStepper.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "App/Settings/Views/Usage/UsageStepperButton.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

UsageRangeStepper::UsageRangeStepper(std::function<void()> onPrevious, std::function<void()> onNext, QWidget* parent)
    : QWidget(parent),
      previous_(new UsageStepperButton("chevron.left", std::move(onPrevious), this)),
      next_(new UsageStepperButton("chevron.right", std::move(onNext), this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::name(previous_, qt(localized("上一个时段")));
    Accessibility::name(next_, qt(localized("下一个时段")));
}

void UsageRangeStepper::setState(const QString& label, bool canStep, bool canStepForward) {
    // Done before the early return, so stepping can change while the label stays the same.
    previous_->setEnabled(canStep);
    next_->setEnabled(canStep && canStepForward);
    if (label == label_) return;
    label_ = label;
    updateGeometry();
    resize(sizeHint());
    update();
}

double UsageRangeStepper::labelWidth() const {
    const QFont font = Theme::font(labelSize, Theme::Weight::semibold);
    // Rounded up so that the casts to int in sizeHint and resizeEvent cut nothing off the text:
    // 50.3 becomes 51.
    return std::max(minimumLabelWidth, std::ceil(QFontMetricsF(font).horizontalAdvance(label_)));
}

QSize UsageRangeStepper::sizeHint() const {
    const int side = UsageStepperButton::side;
    return {static_cast<int>(2 * side + 2 * spacing + labelWidth()), side};
}

void UsageRangeStepper::resizeEvent(QResizeEvent*) {
    const int side = UsageStepperButton::side;
    const int top = (height() - side) / 2;
    previous_->move(0, top);
    // With the narrowest label this is 24 + 12 + 46 = 82, six past the label's box, which runs
    // from 30 to 76.
    next_->move(static_cast<int>(side + 2 * spacing + labelWidth()), top);
}

void UsageRangeStepper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(Theme::font(labelSize, Theme::Weight::semibold));
    painter.setPen(Theme::txSecondary());
    painter.drawText(QRectF(UsageStepperButton::side + spacing, 0, labelWidth(), height()), Qt::AlignCenter, label_);
}

}  // namespace lumenvale
