/*
 * A named, focusable button with an empty paint handler: QAbstractButton supplies the click and
 * key handling, while the parent's painting stays visible.
 */
#include "App/Views/Controls/PaintedAreaButton.hpp"

#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

PaintedAreaButton::PaintedAreaButton(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(name);
    Accessibility::name(this, name);
}

void PaintedAreaButton::paintEvent(QPaintEvent*) {}

}  // namespace lumenvale
