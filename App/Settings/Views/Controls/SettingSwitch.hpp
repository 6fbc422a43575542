#pragma once
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

class SwitchToggle;

// A switch bound to a Boolean option: a click writes the option at once, and the switch follows the option when it
// changes elsewhere (a preset, another window) for as long as the subscription added to `keep` lives.
SwitchToggle* settingSwitch(AppSettings::Option<bool>& option, std::vector<Subscription>& keep);

}  // namespace lumenvale
