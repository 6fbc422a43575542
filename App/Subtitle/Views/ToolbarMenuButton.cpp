/*
 * Measures and paints a toolbar pull-down and tracks its state, leaving the opening of the menu to
 * QToolButton. configure() replaces content and size together, and sizeHint() and paintEvent()
 * work from the same stored fields. Hover and menu tracking both end in publishTooltip(), which
 * works the tooltip out anew. The hover flag comes from enter and leave events and is checked
 * against the real pointer position when the menu closes.
 */
#include "App/Subtitle/Views/ToolbarMenuButton.hpp"

#include <QCursor>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "App/Session/AppNotificationNames.hpp"
#include "App/Subtitle/Views/ToolbarMenuIconImage.hpp"
#include "App/Subtitle/Views/ToolbarTooltipBoundary.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Accessibility/AccessibilityMenu.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace {

// Shared by sizeHint() and paintEvent(): measuring in one font and drawing in another could elide
// a label that was given enough room.
QFont toolbarMenuButtonFont() { return Theme::font(12, Theme::Weight::semibold); }

}  // namespace

ToolbarMenuButton::ToolbarMenuButton(NotificationCenter& notifications, QWidget* parent)
    : QToolButton(parent), menu_(new QMenu(this)), tooltip_(new ToolbarTooltipSource(this)) {
    // The menus list flags and names in many scripts: the family with colour emoji behind it.
    menu_->setFont(Theme::font(13));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    Accessibility::readEveryItem(*menu_);
    setAutoRaise(true);
    setAttribute(Qt::WA_Hover);
    // Tab reaches the button, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(fixedHeight);
    connect(menu_, &QMenu::aboutToHide, this, [this] { refreshHover(); });
    // Any menu of the application, this one included: no tooltip while one is open.
    subscriptions_.push_back(
        notifications.addObserver(std::string(menuDidBeginTracking), [this](const std::any&) {
            isMenuOpen_ = true;
            publishTooltip();
        }));
    subscriptions_.push_back(
        notifications.addObserver(std::string(menuDidEndTracking), [this](const std::any&) {
            isMenuOpen_ = false;
            publishTooltip();
        }));
}

// The observers capture this, so they are dropped before anything of the button is taken down.
ToolbarMenuButton::~ToolbarMenuButton() { subscriptions_.clear(); }

// Replaces the whole configuration, while opacity, hover and menu tracking stay as they were. An
// empty content function leaves the menu without items.
void ToolbarMenuButton::configure(std::optional<ToolbarMenuIcon> icon, std::string text, std::optional<double> width,
                               bool disabled, std::optional<std::string> helpText,
                               const std::function<void(QMenu&)>& content) {
    icon_ = std::move(icon);
    text_ = std::move(text);
    width_ = width;
    disabled_ = disabled;
    helpText_ = std::move(helpText);
    setEnabled(!disabled_);
    // Without help text the accessible name falls back to the label, so a button with only an icon
    // depends on its help text for a name.
    Accessibility::name(this, QString::fromStdString(helpText_.value_or(text_)));
    menu_->clear();
    if (content) content(*menu_);
    // sizeHint() reads the fields set above, so the width can be fixed only after them.
    const QSize size = sizeHint();
    setFixedWidth(size.width());
    publishTooltip();
    updateGeometry();
    QWidget::update();
}

void ToolbarMenuButton::setOpacity(double opacity) {
    opacity_ = opacity;
    QWidget::update();
}

double ToolbarMenuButton::spacing() const { return icon_ && !text_.empty() ? 6 : 0; }

// A given width wins over the contents. Otherwise the sum is rounded up, so that the label does
// not lose room: a text 40.3 wide with no icon needs 16 + 40.3 = 56.3 and gets 57.
QSize ToolbarMenuButton::sizeHint() const {
    if (width_) return QSize(static_cast<int>(std::ceil(*width_)), fixedHeight);
    double natural = 2 * horizontalPadding + spacing();
    if (icon_) natural += ToolbarMenuIconImage::side;
    if (!text_.empty()) {
        natural += QFontMetricsF(toolbarMenuButtonFont()).horizontalAdvance(QString::fromStdString(text_));
    }
    return QSize(static_cast<int>(std::ceil(natural)), fixedHeight);
}

void ToolbarMenuButton::enterEvent(QEnterEvent* event) {
    QToolButton::enterEvent(event);
    hover_ = true;
    publishTooltip();
    QWidget::update();
}

void ToolbarMenuButton::leaveEvent(QEvent* event) {
    QToolButton::leaveEvent(event);
    hover_ = false;
    publishTooltip();
    QWidget::update();
}

void ToolbarMenuButton::hideEvent(QHideEvent* event) {
    QToolButton::hideEvent(event);
    // A button hidden under the pointer must not come back highlighted or leave its tooltip
    // standing.
    hover_ = false;
    publishTooltip();
}

void ToolbarMenuButton::refreshHover() {
    hover_ = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
    publishTooltip();
    QWidget::update();
}

void ToolbarMenuButton::publishTooltip() {
    std::optional<QString> text;
    if (helpText_) text = QString::fromStdString(*helpText_);
    // isHovered() is false for a disabled button, so that one shows no tooltip even under the
    // pointer.
    tooltip_->set(text, isHovered() && !isMenuOpen_, 0);
}

void ToolbarMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity_);
    if (isHovered()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, Theme::white(0.08));
    }
    // With a given width the row may use the button from edge to edge; the padding belongs to
    // natural sizing only.
    const double padding = width_ ? 0 : horizontalPadding;
    const QRectF inner = QRectF(rect()).adjusted(padding, 0, -padding, 0);
    const QFont font = toolbarMenuButtonFont();
    const QFontMetricsF metrics(font);
    const QString text = QString::fromStdString(text_);
    const double iconWidth = icon_ ? ToolbarMenuIconImage::side : 0;
    // Held at 0 or more, since a narrow given width may not even fit the icon.
    const double room = std::max(0.0, inner.width() - iconWidth - spacing());
    const QString shown = text.isEmpty() ? QString() : metrics.elidedText(text, Qt::ElideRight, room);
    // With a fixed width the text takes all the room left and is centred in it; otherwise the row is centred.
    const double textWidth = width_ ? room : std::min(room, metrics.horizontalAdvance(shown));
    const double rowWidth = iconWidth + spacing() + (text.isEmpty() ? 0 : textWidth);
    // A button 57 wide with a text 40.3 wide and no icon has 41 of room, so nothing is elided, and
    // the row starts at 28.5 - 20.15 = 8.35.
    double x = inner.center().x() - rowWidth / 2;
    if (icon_) {
        ToolbarMenuIconImage::draw(painter, *icon_,
                                   QRectF(x, inner.center().y() - iconWidth / 2, iconWidth, iconWidth), disabled_,
                                   isHovered());
        x += iconWidth + spacing();
    }
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(disabled_ ? Theme::white(0.4) : QColor(Qt::white));
        painter.drawText(QRectF(x, inner.top(), textWidth, inner.height()), Qt::AlignCenter | Qt::TextSingleLine,
                         shown);
    }
}

}  // namespace lumenvale
