/*
 * Builds the fixed table of settings sections and the list of group headings they are sorted
 * under. Both are function-local statics, filled on first use and never changed afterwards, so
 * references and pointers into them stay valid while the program runs. The section table takes its
 * translated group names from the heading list, which is thus built first. Labels keep the
 * language in force at that first call.
 */
#include "App/Settings/SettingsSection.hpp"

#include "App/Settings/SettingsIconPalette.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

// Shared by the heading list and the table, so the sections using it match the third heading
// without a lookup.
constexpr const char* productGroup = "Lumenvale";

}  // namespace

const std::vector<SettingsSection>& kSections() {
    static const std::vector<SettingsSection> sections = [] {
        // The same strings as the headings, so a section is always listed under its heading.
        const std::string& settings = settingsGroupNames()[0];
        // The indices rely on the order inside settingsGroupNames(): reordering the names there
        // would move sections under another heading.
        const std::string& statistics = settingsGroupNames()[1];
        using Icon = SettingsSectionIcon;
        namespace Palette = SettingsIconPalette;
        // Order counts within a group only: "usage" stands between "advanced" and "about" here,
        // yet those two still follow each other under their shared heading.
        return std::vector<SettingsSection>{
            {"general", localized("通用"), settings, Palette::general, Icon::system("gearshape.fill")},
            {"subtitle", localized("字幕"), settings, Palette::subtitle, Icon::lucide(LucideIconKind::captions)},
            {"translate", localized("翻译"), settings, Palette::translate, Icon::lucide(LucideIconKind::languages)},
            {"vocabulary", localized("词汇"), settings, Palette::vocabulary, Icon::system("star.fill")},
            {"recording", localized("录音"), settings, Palette::recording, Icon::system("mic.fill")},
            {"shortcuts", localized("快捷键"), settings, Palette::shortcuts, Icon::system("keyboard.fill")},
            {"advanced", localized("高级"), productGroup, Palette::advanced, Icon::system("wrench.and.screwdriver.fill")},
            {"usage", localized("使用统计"), statistics, Palette::usage, Icon::system("chart.line.uptrend.xyaxis")},
            {"about", localized("关于"), productGroup, Palette::about, Icon::system("info.circle.fill")},
        };
    }();
    return sections;
}

const std::vector<std::string>& settingsGroupNames() {
    static const std::vector<std::string> names = {localized("设置"), localized("统计"), productGroup};
    return names;
}

}  // namespace lumenvale
