#include "App/Settings/Views/SettingsPaneTable.hpp"

#include "App/Settings/Views/About/AboutPane.hpp"
#include "App/Settings/Views/Advanced/AdvancedPane.hpp"
#include "App/Settings/Views/General/GeneralPane.hpp"
#include "App/Settings/Views/Recording/RecordingPane.hpp"
#include "App/Settings/Views/Shortcuts/ShortcutsPane.hpp"
#include "App/Settings/Views/Subtitle/SubtitlePane.hpp"
#include "App/Settings/Views/Translate/TranslatePane.hpp"
#include "App/Settings/Views/Usage/UsagePaneView.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPaneView.hpp"

namespace lumenvale {

SettingsPaneTable standardSettingsPanes() {
    // A section without a row shows an empty content area under its header.
    return {
        {"about", [] { return static_cast<QWidget*>(AboutPane::makeShared()); }},
        {"advanced", [] { return static_cast<QWidget*>(AdvancedPane::makeShared()); }},
        {"general", [] { return static_cast<QWidget*>(GeneralPane::makeShared()); }},
        {"recording", [] { return static_cast<QWidget*>(RecordingPane::makeShared()); }},
        {"shortcuts", [] { return static_cast<QWidget*>(ShortcutsPane::makeShared()); }},
        {"subtitle", [] { return static_cast<QWidget*>(SubtitlePane::makeShared()); }},
        {"translate", [] { return static_cast<QWidget*>(TranslatePane::makeShared()); }},
        {"usage", [] { return static_cast<QWidget*>(UsagePaneView::makeStandard()); }},
        {"vocabulary", [] { return static_cast<QWidget*>(VocabularyPaneView::makeStandard()); }},
    };
}

}  // namespace lumenvale
