#include "App/Settings/Views/SettingsPaneTable.hpp"

namespace lumenvale {

SettingsPaneTable standardSettingsPanes() {
    // No section has its pane yet: every section shows an empty content area under its header.
    return {};
}

}  // namespace lumenvale
