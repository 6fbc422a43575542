/*
 * Checks which settings section is shown and in what order sections are listed. The selection
 * keeps a stored id that may name no section: active() returns it as it is, while
 * activeSectionID() and cur() fall back to general. Requests arrive as std::any and are checked on
 * entry, whereas select() stores what it is given.
 */
#include "App/Settings/SettingsSectionSelection.hpp"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "App/Settings/SettingsIconPalette.hpp"

namespace lumenvale {
namespace {

TEST(SettingsSectionSelectionTests, TheSidebarListsGroupByGroupWithUsageBeforeAdvanced) {
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    for (const auto& group : SettingsSectionSelection::sidebarGroups()) {
        std::vector<std::string> ids;
        for (const SettingsSection* section : group.sections) ids.push_back(section->id);
        shown.emplace_back(group.name, ids);
    }
    // Order matters at both levels, since vectors of pairs compare element by element: a section
    // moved within its group fails as surely as one in the wrong group.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"设置", {"general", "subtitle", "translate", "vocabulary", "recording", "shortcuts"}},
        {"统计", {"usage"}},
        {"Lumenvale", {"advanced", "about"}},
    };
    EXPECT_EQ(shown, expected);
    // The table keeps its own order: usage after advanced.
    std::vector<std::string> table;
    for (const auto& section : kSections()) table.push_back(section.id);
    EXPECT_EQ(table, (std::vector<std::string>{"general", "subtitle", "translate", "vocabulary", "recording",
                                               "shortcuts", "advanced", "usage", "about"}));
}

TEST(SettingsSectionSelectionTests, SectionsCarryTheirGlyphKindAndColourAndGeneralSharesItsGreyWithAbout) {
    const auto& sections = kSections();
    // The indices below follow the table order checked above, not the sidebar: 0 is general, 7 is
    // usage and 8 is about. Inserting a section shifts them.
    EXPECT_EQ(sections[0].icon.systemImage(), "gearshape.fill");
    EXPECT_FALSE(sections[0].icon.lucideIcon());
    EXPECT_EQ(sections[1].icon.lucideIcon(), LucideIconKind::captions);
    EXPECT_FALSE(sections[1].icon.systemImage());
    EXPECT_EQ(sections[2].icon.lucideIcon(), LucideIconKind::languages);
    EXPECT_EQ(hex24(sections[7].color), 0x5E5CE6u);
    EXPECT_EQ(sections[7].label, "使用统计");
    EXPECT_EQ(hex24(sections[0].color), 0x8E8E93u);
    EXPECT_EQ(sections[0].color, sections[8].color);
    EXPECT_EQ(hex24(SettingsIconPalette::shortcuts), 0xFF9F0Au);
}

TEST(SettingsSectionSelectionTests, ARequestSelectsANamedSectionAndAnythingElseSelectsGeneral) {
    struct Case {
        const char* name;
        std::any payload;
        std::string expected;
    };
    // The payload must hold exactly a std::string. std::any does not convert, so a const char*
    // reading "usage" counts as no name at all and selects general.
    const std::vector<Case> cases = {
        {"usage", std::string("usage"), "usage"},
        {"about", std::string("about"), "about"},
        {"unknown id", std::string("nope"), "general"},
        {"number", 42, "general"},
        {"no payload", std::any(), "general"},
        {"not a std::string", static_cast<const char*>("usage"), "general"},
        {"empty", std::string(), "general"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSectionSelection selection;
        // Starts away from general, so that a request which is merely ignored would leave
        // "translate" and fail the fallback cases.
        selection.select("translate");
        selection.request(c.payload);
        EXPECT_EQ(selection.active(), c.expected);
        EXPECT_EQ(selection.activeSectionID(), c.expected);
        EXPECT_EQ(selection.cur().id, c.expected);
    }
}

TEST(SettingsSectionSelectionTests, AStoredSelectionNamingNoSectionReadsAsGeneralUntilTheViewShowsAgain) {
    SettingsSectionSelection selection;
    EXPECT_EQ(selection.activeSectionID(), "general");
    selection.select("gone");
    EXPECT_EQ(selection.active(), "gone");
    EXPECT_EQ(selection.activeSectionID(), "general");
    EXPECT_EQ(selection.cur().label, "通用");
    // Reading leaves the stored id alone; this call is what replaces "gone" with the fallback. A
    // valid id, as in the second half, passes through unchanged.
    selection.ensureActiveSectionVisible();
    EXPECT_EQ(selection.active(), "general");

    selection.select("recording");
    selection.ensureActiveSectionVisible();
    EXPECT_EQ(selection.active(), "recording");
}

}  // namespace
}  // namespace lumenvale
