#pragma once
#include <string>
#include <vector>

#include "App/Look/SrgbColor.hpp"
#include "App/Settings/SettingsSectionIcon.hpp"

namespace lumenvale {

// One section of the settings window: its id is the key of the selection, of section requests and of the panes.
struct SettingsSection {
    std::string id;
    std::string label;
    std::string group;
    SrgbColor color;
    SettingsSectionIcon icon;
};

// The nine sections in table order, built once on first use: labels and the group names "设置" and "统计" are looked
// up in the string tables at that moment; "Lumenvale" is a name and is never translated.
const std::vector<SettingsSection>& kSections();

// The sidebar's group headings in their order, looked up like the sections' groups so that the two compare equal.
const std::vector<std::string>& settingsGroupNames();

}  // namespace lumenvale
