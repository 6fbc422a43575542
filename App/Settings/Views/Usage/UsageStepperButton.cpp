/*
 * Draws an arrow button by hand and runs a callback when it is clicked. The enabled state alone
 * switches look and response: paintEvent reads it, and Qt emits no click for user input on a
 * disabled button.
 */
#include "App/Settings/Views/Usage/UsageStepperButton.hpp"

#include <QPainter>
#include <QPainterPath>

#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

UsageStepperButton::UsageStepperButton(std::string systemImage, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), systemImage_(std::move(systemImage)) {
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
    // The keyboard reaches it by Tab, and Space or Return steps; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    // The connection holds the callback for the button's lifetime; an empty callback is skipped.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void UsageStepperButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool disabled = !isEnabled();
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(square, Theme::white(disabled ? 0.025 : 0.055));
    // (24 - 12) / 2 leaves 6 on each side.
    const double inset = (side - symbolSize) / 2;
    SymbolImages::draw(painter, systemImage_, QRectF(inset, inset, symbolSize, symbolSize),
                       disabled ? Theme::txQuat() : Theme::txSecondary());
}

}  // namespace lumenvale
