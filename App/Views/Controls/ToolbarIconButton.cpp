/*
 * Paints a fixed-size button around one icon, which is either a named symbol or a Lucide icon.
 * Both public constructors wrap their icon in the same variant and delegate to the private one,
 * which sets up the widget. Painting combines the active flag, set by the owner, with the hover
 * flag, set by the enter and leave events, to choose the colours.
 */
#include "App/Views/Controls/ToolbarIconButton.hpp"

#include <QPainter>
#include <QPainterPath>

#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

ToolbarIconButton::ToolbarIconButton(std::string systemImage, bool active, double size, std::function<void()> action,
                                     QWidget* parent)
    : ToolbarIconButton(std::variant<std::string, LucideIconKind>(std::move(systemImage)), active, size,
                        std::move(action), parent, 0) {}

ToolbarIconButton::ToolbarIconButton(LucideIconKind icon, bool active, double size, std::function<void()> action,
                                     QWidget* parent)
    : ToolbarIconButton(std::variant<std::string, LucideIconKind>(icon), active, size, std::move(action), parent, 0) {}

ToolbarIconButton::ToolbarIconButton(std::variant<std::string, LucideIconKind> icon, bool active, double size,
                                     std::function<void()> action, QWidget* parent, int)
    : QAbstractButton(parent), icon_(std::move(icon)), active_(active), size_(size) {
    setFixedSize(frameWidth, frameHeight);
    setAttribute(Qt::WA_Hover);
    // An empty action is not connected, since calling it would throw. A click runs the action but
    // leaves active_ alone; the owner changes that with setActive.
    if (action) QObject::connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void ToolbarIconButton::setActive(bool active) {
    active_ = active;
    update();
}

// Active wins over hover, so an active button looks the same with the pointer on it.
QColor ToolbarIconButton::background(bool active, bool hovered) {
    if (active) return Theme::bgActive();
    if (hovered) return Theme::bgHover();
    return Qt::transparent;
}

QColor ToolbarIconButton::foreground(bool active, bool hovered) {
    return active || hovered ? Theme::txPrimary() : Theme::txSecondary();
}

void ToolbarIconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hover_ = true;
    update();
}

void ToolbarIconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_ = false;
    update();
}

void ToolbarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    // A button disabled under the pointer may still have hover_ set, so the flag counts only while
    // enabled.
    const bool hovered = hover_ && isEnabled();
    if (!isEnabled()) painter.setOpacity(Theme::disabledOpacity);
    painter.fillPath(shape, background(active_, hovered));
    const QColor color = foreground(active_, hovered);
    const QPointF centre = QRectF(rect()).center();
    if (const auto* kind = std::get_if<LucideIconKind>(&icon_)) {
        // The centre is (13, 11), so an icon of 16 fills the square from (5, 3) to (21, 19).
        const QRectF square(centre - QPointF(size_ / 2, size_ / 2), QSizeF(size_, size_));
        LucideIcon::draw(painter, *kind, square, color);
    } else {
        // Symbols are drawn smaller than line icons of the same nominal size: 16 gives a side of
        // 13.12.
        const double side = size_ * 0.82;
        SymbolImages::draw(painter, std::get<std::string>(icon_),
                           QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)), color);
    }
}

}  // namespace lumenvale
