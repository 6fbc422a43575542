#include "App/Settings/Views/Controls/SettingsMenuControl.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <cmath>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {
namespace settings_menu_control {

QString css(const QColor& color) { return color.name(QColor::HexArgb); }

// The pop-up button and its list in the window's dark look. A styled box draws its arrow button in the platform
// style (a dark square) unless the arrow is styled too.
QString styleSheet() {
    return QStringLiteral(
               "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 8px;"
               " font-size: %7px; }"
               "QComboBox:hover { background: %4; }"
               "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 14px;"
               " border: none; background: transparent; }"
               "QComboBox::down-arrow { image: url(:/Resources/settings-menu-chevron.svg); width: 10px;"
               " height: 10px; }"
               "QComboBox QAbstractItemView { background: %5; color: %2; selection-background-color: %6;"
               " border: 1px solid %3; outline: none; }")
        .arg(css(Theme::bgElevated2()), css(Theme::txPrimary()), css(Theme::lineStrong()), css(Theme::bgActive()),
             css(Theme::bgElevated()), css(Theme::accent()))
        .arg(Theme::textPixels(12));
}

}  // namespace settings_menu_control

QWidget* settingsMenuControl(QComboBox* picker, double width) {
    // At most `width`: a slot narrower than the menu keeps the menu at its trailing edge rather than clipping it.
    auto* box = new QWidget;
    box->setMaximumWidth(static_cast<int>(std::lround(width)));
    box->setMinimumWidth(0);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setStyleSheet(settings_menu_control::styleSheet());
    picker->setMaximumWidth(static_cast<int>(std::lround(width)));
    row->addWidget(picker, 0, Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

}  // namespace lumenvale
