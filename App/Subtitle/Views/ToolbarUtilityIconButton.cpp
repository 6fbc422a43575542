/*
 * Draws a small toolbar button by hand and ties its pointer state to a tooltip. configure()
 * replaces the whole state at once, while the enter and leave events change only the hover flag;
 * both paths then publish the tooltip and ask for a repaint. Painting reads the stored flags and
 * takes its two colours from the static functions.
 */
#include "App/Subtitle/Views/ToolbarUtilityIconButton.hpp"

#include <QPainter>
#include <QPainterPath>

#include "App/Subtitle/Views/ToolbarTooltipBoundary.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

ToolbarUtilityIconButton::ToolbarUtilityIconButton(Icon icon, std::string helpText, bool disabled, bool active,
                                                   double offsetX, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), tooltip_(new ToolbarTooltipSource(this)) {
    setFixedSize(frameWidth, frameHeight);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        // action_ may be empty, and calling an empty std::function would throw.
        if (!disabled_ && action_) action_();
    });
    configure(std::move(icon), std::move(helpText), disabled, active, offsetX, std::move(action));
}

void ToolbarUtilityIconButton::configure(Icon icon, std::string helpText, bool disabled, bool active, double offsetX,
                                      std::function<void()> action) {
    icon_ = std::move(icon);
    helpText_ = std::move(helpText);
    disabled_ = disabled;
    active_ = active;
    offsetX_ = offsetX;
    action_ = std::move(action);
    setEnabled(!disabled_);
    Accessibility::name(this, QString::fromStdString(helpText_));
    // Publishing here lets a tooltip already on screen take the new text, or go when the button
    // has just been disabled.
    publishTooltip();
    QWidget::update();
}

// Disabled is tested first, so a disabled button stays dim even while active or hovered.
QColor ToolbarUtilityIconButton::iconColor(bool disabled, bool active, bool hovered) {
    if (disabled) return Theme::white(0.5);
    if (hovered || active) return Qt::white;
    return Theme::white(0.9);
}

QColor ToolbarUtilityIconButton::background(bool disabled, bool active, bool hovered) {
    if (disabled) return Qt::transparent;
    // Active wins over hover: a button that is both gets 0.14, not 0.08.
    if (active) return Theme::white(0.14);
    if (hovered) return Theme::white(0.08);
    return Qt::transparent;
}

void ToolbarUtilityIconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // The flag has to change before publishTooltip(), which reads it.
    hover_ = true;
    publishTooltip();
    QWidget::update();
}

void ToolbarUtilityIconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_ = false;
    publishTooltip();
    QWidget::update();
}

// hover_ is kept while the button is disabled, so enabling it under a resting pointer brings the
// tooltip up through configure().
void ToolbarUtilityIconButton::publishTooltip() {
    tooltip_->set(QString::fromStdString(helpText_), hover_ && !disabled_, offsetX_);
}

void ToolbarUtilityIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, background(disabled_, active_, hover_));
    const QColor color = iconColor(disabled_, active_, hover_);
    const QPointF centre = QRectF(rect()).center();
    if (const auto* kind = std::get_if<LucideIconKind>(&icon_)) {
        constexpr double side = 14;
        // In the 28 × 24 frame the centre is (14, 12), so the 14-point square runs from (7, 5) to
        // (21, 19).
        LucideIcon::draw(painter, *kind, QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)), color);
    } else {
        // A 13 px semibold symbol: the line drawing fills about that square.
        constexpr double side = 14;
        SymbolImages::draw(painter, std::get<std::string>(icon_),
                           QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)), color);
    }
}

}  // namespace lumenvale
