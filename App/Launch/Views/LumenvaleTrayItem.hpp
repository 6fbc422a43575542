#pragma once
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace lumenvale {

class LumenvaleMenus;

// The status icon's picture: the bundle's "MenuBarIcon.png", else the first symbol that has a drawing, else the
// text "🎙️" drawn into the picture (a tray shows no text). 18 × 16 points, drawn at twice that.
namespace LumenvaleTrayItemIcon {

struct Image {
    QPixmap pixmap;
    // "MenuBarIcon.png", the symbol's name or "text".
    std::string source;
};

inline constexpr std::string_view customResource = ":/Resources/MenuBarIcon.png";
inline constexpr std::string_view tooltip = "Lumenvale";
std::vector<std::string_view> standardSymbols();

// Logs which one it took, at info level in the ui category.
Image choose(const QString& customResource, const std::vector<std::string_view>& symbols);
// The picture of the standard chain and the tooltip "Lumenvale".
void configure(QSystemTrayIcon& icon);

}  // namespace LumenvaleTrayItemIcon

// The status item: a tray icon with the status menu. A click on the icon runs `onClick` (the stand-in for a
// click on the Dock icon). Without a system tray (offscreen, many Wayland desktops) the item is logged as
// missing and the application carries on. GUI thread only.
class LumenvaleTrayItem {
public:
    LumenvaleTrayItem(LumenvaleMenus& menus, std::function<void()> onClick);
    ~LumenvaleTrayItem();
    LumenvaleTrayItem(const LumenvaleTrayItem&) = delete;
    LumenvaleTrayItem& operator=(const LumenvaleTrayItem&) = delete;

    QSystemTrayIcon& icon() { return *icon_; }
    QMenu& menu() { return *menu_; }
    // False on a desktop without a system tray (stock GNOME): then nothing shows the icon or its menu.
    bool isShown() const;

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace lumenvale
