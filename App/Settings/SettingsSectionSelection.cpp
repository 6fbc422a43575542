/*
 * Tracks which settings section is selected and arranges the section table for the sidebar. The
 * stored id may name no section, because a click stores it unchecked; readers resolve it against
 * the table, while request() and ensureActiveSectionVisible() replace an unknown id by the
 * fallback.
 */
#include "App/Settings/SettingsSectionSelection.hpp"

#include <algorithm>

namespace lumenvale {

const std::vector<SettingsSection>& SettingsSectionSelection::visibleSections() { return kSections(); }

std::vector<SettingsSectionSelection::SidebarGroup> SettingsSectionSelection::sidebarGroups() {
    std::vector<SidebarGroup> groups;
    for (const std::string& name : settingsGroupNames()) {
        SidebarGroup group{name, {}};
        for (const SettingsSection& section : visibleSections()) {
            // Points into the static table rather than copying, so the groups may be kept as long
            // as needed.
            if (section.group == name) group.sections.push_back(&section);
        }
        if (!group.sections.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

bool SettingsSectionSelection::isVisible(std::string_view id) {
    const auto& sections = visibleSections();
    return std::any_of(sections.begin(), sections.end(), [&](const SettingsSection& s) { return s.id == id; });
}

// Leaves `active_` as it is; only the answer falls back.
std::string SettingsSectionSelection::activeSectionID() const {
    return isVisible(active_) ? active_ : std::string(fallbackID);
}

const SettingsSection& SettingsSectionSelection::cur() const {
    const std::string id = activeSectionID();
    for (const SettingsSection& section : visibleSections()) {
        if (section.id == id) return section;
    }
    return kSections().front();
}

void SettingsSectionSelection::request(const std::any& payload) {
    // The cast needs the exact type: a payload holding a `const char*` yields null, just like an
    // empty one, and so selects the fallback.
    const auto* id = std::any_cast<std::string>(&payload);
    active_ = id != nullptr && isVisible(*id) ? *id : std::string(fallbackID);
}

void SettingsSectionSelection::ensureActiveSectionVisible() {
    if (!isVisible(active_)) active_ = std::string(fallbackID);
}

}  // namespace lumenvale
