/*
 * Draws a small title bar button by hand and picks its colours from three states: active, hovered
 * and disabled. The setters only store state and ask for a repaint; paintEvent reads it all again
 * each time, fills the rounded background and then draws the icon over it.
 */
#include "App/History/Views/HistoryTitlebarIconButton.hpp"

#include <QPainter>
#include <QPainterPath>

#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

HistoryTitlebarIconButton::HistoryTitlebarIconButton(Icon icon, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)) {
    setFixedSize(frameWidth, frameHeight);
    setAttribute(Qt::WA_Hover);
    // Space belongs to the pane's playback: a click never gives the button the keyboard, only Tab does.
    setFocusPolicy(Qt::TabFocus);
    // Calling an empty std::function throws, so a button without an action leaves its click
    // unconnected.
    if (action) QObject::connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void HistoryTitlebarIconButton::setIcon(Icon icon) {
    icon_ = std::move(icon);
    update();
}

void HistoryTitlebarIconButton::setActive(bool active) {
    active_ = active;
    update();
}

void HistoryTitlebarIconButton::setDisabledLook(bool disabled) {
    setEnabled(!disabled);
    update();
}

// The order of the tests is the priority: a disabled button looks disabled even when it is active
// and under the pointer.
QColor HistoryTitlebarIconButton::foreground(bool active, bool hovered, bool disabled) {
    if (disabled) return Theme::txQuat();
    if (active || hovered) return Theme::txPrimary();
    return Theme::rgb(0xeb, 0xeb, 0xf5, 0.5);
}

// Unlike the foreground, active and hovered differ here, and active wins when both hold.
QColor HistoryTitlebarIconButton::background(bool active, bool hovered, bool disabled) {
    if (disabled) return Qt::transparent;
    if (active) return Theme::bgActive();
    if (hovered) return Theme::bgHover();
    return Qt::transparent;
}

void HistoryTitlebarIconButton::paintEvent(QPaintEvent*) {
    const bool disabled = !isEnabled();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity(disabled));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, background(active_, isHovered(), disabled));
    const QColor color = foreground(active_, isHovered(), disabled);
    const QPointF centre = QRectF(rect()).center();
    constexpr double side = 14;
    // Centres the icon in the button: in 26 × 24 the centre is (13, 12), so the 14-point square
    // starts at (6, 5).
    const QRectF square(centre - QPointF(side / 2, side / 2), QSizeF(side, side));
    if (const auto* kind = std::get_if<LucideIconKind>(&icon_)) {
        LucideIcon::draw(painter, *kind, square, color);
    } else {
        SymbolImages::draw(painter, std::get<std::string>(icon_), square, color);
    }
}

}  // namespace lumenvale
