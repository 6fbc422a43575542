#include "App/Settings/Views/SettingsPaneTable.hpp"

#include "App/Settings/Views/AboutPane.hpp"
#include "App/Settings/Views/AdvancedPane.hpp"
#include "App/Settings/Views/GeneralPane.hpp"
#include "App/Settings/Views/RecordingPane.hpp"
#include "App/Settings/Views/ShortcutsPane.hpp"
#include "App/Settings/Views/SubtitlePane.hpp"
#include "App/Settings/Views/TranslatePane.hpp"
#include "App/Settings/Views/UsagePaneView.hpp"
#include "App/Settings/Views/VocabularyPaneView.hpp"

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
