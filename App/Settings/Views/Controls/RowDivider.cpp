/*
 * Paints a line one logical pixel high in the theme's line colour, stretching to the width its
 * layout offers.
 */
#include "App/Settings/Views/Controls/RowDivider.hpp"

#include <QPainter>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

RowDivider::RowDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::line());
}

}  // namespace lumenvale
