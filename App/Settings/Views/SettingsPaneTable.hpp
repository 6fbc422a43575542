#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <string>

namespace lumenvale {

// Section id → the factory of that section's pane. A factory builds a fresh pane from its initial state each time
// its section is chosen; a section without a row shows an empty content area.
using SettingsPaneFactory = std::function<QWidget*()>;
using SettingsPaneTable = std::map<std::string, SettingsPaneFactory, std::less<>>;

// The panes of the settings window as the application shows them. Each pane adds its row here as it lands.
SettingsPaneTable standardSettingsPanes();

}  // namespace lumenvale
