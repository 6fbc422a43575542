/*
 * A button that draws nothing of its own and supplies only the clicks, Tab focus, hand cursor,
 * tooltip and name.
 */
#include "App/Views/PaintedAreaButton.hpp"

#include "App/Views/Accessibility.hpp"

namespace lumenvale {

PaintedAreaButton::PaintedAreaButton(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(name);
    Accessibility::name(this, name);
}

void PaintedAreaButton::paintEvent(QPaintEvent*) {}

}  // namespace lumenvale
