#pragma once
#include <vector>

#include "App/Launch/Menus/LumenvaleMenuItem.hpp"

namespace lumenvale {

// The main menu: the application menu, "编辑" and "窗口", in that order.
namespace LumenvaleMainMenuBuilder {

LumenvaleMenuItem appMenuItem();
LumenvaleMenuItem editMenuItem();
LumenvaleMenuItem windowMenuItem(bool internalToolsEnabled);
std::vector<LumenvaleMenuItem> mainMenu();

}  // namespace LumenvaleMainMenuBuilder

}  // namespace lumenvale
