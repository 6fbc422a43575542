#pragma once
#include <vector>

#include "App/Launch/Menus/LumenvaleMenuItem.hpp"

namespace lumenvale {

// The status icon's menu: the three windows, the update check, a separator and quitting.
namespace LumenvaleStatusMenuBuilder {
std::vector<LumenvaleMenuItem> makeMenu();
}  // namespace LumenvaleStatusMenuBuilder

}  // namespace lumenvale
