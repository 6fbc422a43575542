#pragma once
#include <QIcon>

namespace lumenvale {

// The program's own icon, the status icon's mark on the accent: the application's, every window's and the about
// pane's. Drawn from its SVG at the sizes window managers and panels ask for. GUI thread only.
namespace LumenvaleAppIcon {

inline constexpr const char* resource = ":/Resources/lumenvale-icon.svg";

QIcon icon();

}  // namespace LumenvaleAppIcon

}  // namespace lumenvale
