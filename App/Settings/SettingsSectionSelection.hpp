#pragma once
#include <any>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Settings/SettingsSection.hpp"

namespace lumenvale {

// The settings window's selected section. It lives as long as the window's root view, so a selection survives
// hiding and showing the window; it is not kept across launches. Whatever `active` holds, readers go through
// activeSectionID() and cur(), which never name a missing section.
class SettingsSectionSelection {
public:
    static constexpr std::string_view fallbackID = "general";

    // A group heading and its sections in table order; groups without sections are left out.
    struct SidebarGroup {
        std::string name;
        std::vector<const SettingsSection*> sections;
    };

    // The sections the sidebar lists and the selection may take.
    static const std::vector<SettingsSection>& visibleSections();
    static std::vector<SidebarGroup> sidebarGroups();

    const std::string& active() const { return active_; }
    // `active` when it names a visible section, else "general".
    std::string activeSectionID() const;
    // The visible section with activeSectionID(), else the first section of the table.
    const SettingsSection& cur() const;

    // A sidebar click.
    void select(std::string id) { active_ = std::move(id); }
    // A section request: a std::string naming a section selects it; any other payload, or none, selects "general".
    void request(const std::any& payload);
    // Run whenever the window comes on screen.
    void ensureActiveSectionVisible();

private:
    static bool isVisible(std::string_view id);

    std::string active_{fallbackID};
};

}  // namespace lumenvale
