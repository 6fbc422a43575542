#pragma once
#include <vector>

#include "App/Launch/Menus/LumenvaleMenuItem.hpp"

namespace lumenvale {

// The icon menu of a dock. Linux desktops have no dock to show it in; its commands are all in the status menu.
namespace LumenvaleLauncherMenuBuilder {
std::vector<LumenvaleMenuItem> makeMenu();
}  // namespace LumenvaleLauncherMenuBuilder

}  // namespace lumenvale
