/*
 * Chooses or draws the status icon's picture and ties the icon to the status menu and the click
 * callback. The constructor has the icon configured through choose(), fills the menu, connects the
 * click and shows the icon as its last step, if the desktop has a tray. The menu is filled either
 * way, but without a tray the icon stays hidden and isShown() stays false.
 */
#include "App/Launch/Views/LumenvaleTrayItem.hpp"

#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "App/Launch/Menus/LumenvaleStatusMenuBuilder.hpp"
#include "App/Launch/Views/LumenvaleMenus.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Log/LumenvaleLog.hpp"

namespace lumenvale {

namespace {

// These are pixels. With the ratio of 2.0 that choose() sets, 36 × 32 pixels take up 18 × 16
// points.
constexpr int statusIconWidth = 36;
constexpr int statusIconHeight = 32;
constexpr qreal statusIconScale = 2.0;

QPixmap blankStatusPixmap() {
    QPixmap pixmap(statusIconWidth, statusIconHeight);
    // A new QPixmap has undefined contents, so it must be cleared before anything is painted on
    // it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A light drawing over a dark outline, readable on light and dark panels like the bundle's picture.
std::optional<QPixmap> symbolStatusPixmap(std::string_view symbol) {
    // A symbol without a drawing gives nothing instead of an empty picture, so that choose() goes
    // on to the next one.
    if (!SymbolImages::resourceName(symbol)) return std::nullopt;
    QPixmap pixmap = blankStatusPixmap();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 28 pixel square leaves 4 pixels at the left and right and 2 at the top and bottom, so
    // the copies shifted by one pixel below are not cut off.
    const QRectF target(4, 2, 28, 28);
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
        SymbolImages::draw(painter, symbol, target.translated(offset), QColor(0x1C, 0x1C, 0x1E));
    }
    // Painted last, over the four dark copies, which leaves them visible only as a rim.
    SymbolImages::draw(painter, symbol, target, QColor(0xF2, 0xF2, 0xF4));
    return pixmap;
}

QPixmap textStatusPixmap() {
    QPixmap pixmap = blankStatusPixmap();
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Noto Color Emoji"));
    // A size in pixels keeps the glyph within the 32 pixel height whatever the screen's
    // resolution.
    font.setPixelSize(24);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("🎙️"));
    return pixmap;
}

}  // namespace

// The order is the preference: choose() takes the first one with a drawing and logs a later one as
// a fallback.
std::vector<std::string_view> LumenvaleTrayItemIcon::standardSymbols() {
    return {"waveform.halfdashed.badge.sparkles", "waveform"};
}

LumenvaleTrayItemIcon::Image LumenvaleTrayItemIcon::choose(const QString& customResource,
                                                           const std::vector<std::string_view>& symbols) {
    Image image;
    QPixmap custom(customResource);
    // A picture that is missing or cannot be decoded leaves the pixmap null.
    if (!custom.isNull()) {
        image = {custom, "MenuBarIcon.png"};
        LumenvaleLog::ui().info("Lumenvale: status item using custom image MenuBarIcon.png");
    } else {
        for (std::size_t index = 0; index < symbols.size(); ++index) {
            if (auto drawn = symbolStatusPixmap(symbols[index])) {
                image = {*drawn, std::string(symbols[index])};
                const std::string name(symbols[index]);
                LumenvaleLog::ui().info([&] {
                    return index == 0 ? "Lumenvale: status item using SF Symbol " + name
                                      : "Lumenvale: status item using fallback SF Symbol " + name;
                });
                break;
            }
        }
        if (image.pixmap.isNull()) {
            image = {textStatusPixmap(), "text"};
            LumenvaleLog::ui().info("Lumenvale: status item using text fallback");
        }
    }
    // Set after the drawing, so that the painting code above works in plain pixels. It applies to
    // the custom picture too: one 36 pixels wide shows 18 points wide.
    image.pixmap.setDevicePixelRatio(statusIconScale);
    return image;
}

void LumenvaleTrayItemIcon::configure(QSystemTrayIcon& icon) {
    const Image image = choose(qt(customResource), standardSymbols());
    icon.setIcon(QIcon(image.pixmap));
    icon.setToolTip(qt(tooltip));
}

// setContextMenu() does not take ownership. menu_ is declared before icon_, so the icon is
// destroyed first and does not outlive the menu it points to.
LumenvaleTrayItem::LumenvaleTrayItem(LumenvaleMenus& menus, std::function<void()> onClick)
    : menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
    LumenvaleTrayItemIcon::configure(*icon_);
    menus.fill(*menu_, LumenvaleStatusMenuBuilder::makeMenu());
    icon_->setContextMenu(menu_.get());
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [onClick = std::move(onClick)](QSystemTrayIcon::ActivationReason reason) {
                         // Trigger is the plain click; other reasons, such as the context menu
                         // request, must not reopen the window.
                         if (reason == QSystemTrayIcon::Trigger && onClick) onClick();
                     });
    LumenvaleLog::ui().notice([&] {
        return "Lumenvale: status item menu configured with " + std::to_string(menu_->actions().size()) + " items";
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        LumenvaleLog::ui().notice("Lumenvale: no system tray on this desktop; the status item is not shown");
        return;
    }
    icon_->show();
}

// Defined here because the header only forward-declares QMenu and QSystemTrayIcon, and unique_ptr
// needs the complete types to delete them.
LumenvaleTrayItem::~LumenvaleTrayItem() = default;

bool LumenvaleTrayItem::isShown() const { return icon_->isVisible(); }

}  // namespace lumenvale
