/*
 * Maps section ids to factories that build the settings panes from one set of services. Making the
 * table builds no pane: each entry keeps its own copy of the services struct and calls its
 * constructor or make function only when the content area asks for that section. The make
 * functions pick out what their pane needs and turn some services into callbacks, so that the pane
 * can ask for a current value or start an action later. The diagnostics storage environment is
 * assembled separately and handed to the advanced pane as its second argument.
 */
#include "App/Settings/Views/SettingsPaneTable.hpp"

#include "App/Input/QtKeyboardLayout.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Settings/About/AboutProductInfo.hpp"
#include "App/Settings/About/AboutVersionText.hpp"
#include "App/Settings/SettingsLiveSession.hpp"
#include "App/Settings/Views/About/AboutPane.hpp"
#include "App/Settings/Views/Advanced/AdvancedPane.hpp"
#include "App/Settings/Views/General/GeneralPane.hpp"
#include "App/Settings/Views/Recording/RecordingPane.hpp"
#include "App/Settings/Views/Shortcuts/ShortcutsPane.hpp"
#include "App/Settings/Views/Subtitle/SubtitlePane.hpp"
#include "App/Settings/Views/Translate/TranslatePane.hpp"
#include "App/Settings/Views/Usage/UsagePaneView.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPaneView.hpp"
#include "App/Views/Icons/LumenvaleAppIcon.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Diagnostics/BuildInfo.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

// The version text, address, slogan and notice are fetched at each build, so the pane is handed
// finished values.
QWidget* makeAboutPane(const SettingsPaneServices& services) {
    return new AboutPane(AboutProductInfo::websiteURL(), AboutProductInfo::feedbackURL(),
                         {
                             .opener = services.opener,
                             .mainExecutor = services.mainExecutor,
                             .checkForUpdates = services.checkForUpdates,
                             .icon = LumenvaleAppIcon::icon(),
                             .versionText = aboutVersionText(BuildInfo::version(), BuildInfo::build()),
                             .feedbackAddress = AboutProductInfo::feedbackAddress(),
                             .slogan = AboutProductInfo::slogan(),
                             .legalNotice = AboutProductInfo::legalNotice(),
                         });
}

QWidget* makeAdvancedPane(const SettingsPaneServices& services) {
    // The delete callback is kept after this function returns. Capturing this local by reference
    // binds it to the catalog itself, so it does not depend on the `services` struct still being
    // there.
    RecordingCatalog& catalog = services.catalog;
    return new AdvancedPane({
                                .settings = services.settings,
                                .live = services.live,
                                .clipboard = services.clipboard,
                                .mainExecutor = services.mainExecutor,
                                .deleteAllRecordings = [&catalog] { return catalog.deleteAll(); },
                                .recognitionOptions = []() -> const std::vector<RecognitionOption>& {
                                    // The lambda's explicit return type keeps the result a
                                    // reference; without it the type would be deduced as a vector
                                    // by value and the list copied on each call.
                                    return ModelCatalog::recognitionOptions();
                                },
                                .apertiumOfflineSupported = TranslationSupport::apertiumOfflineSupported,
                                .apertiumOfflineRequirementText = TranslationSupport::apertiumOfflineRequirementText(),
                            },
                            diagnosticsStorageEnvironment(services));
}

QWidget* makeGeneralPane(const SettingsPaneServices& services) {
    // Captured for a callback instead of being read here, so the pane learns whether the session
    // is listening when it asks, not when it was built.
    SettingsLiveSession& live = services.live;
    return new GeneralPane(services.settings, {
                                                  .permissions = services.permissions,
                                                  .windowSystem = services.settings.windowSystem(),
                                                  .timers = services.timers,
                                                  .clock = services.clock,
                                                  .mainExecutor = services.mainExecutor,
                                                  .isListening = [&live] { return live.isListening(); },
                                                  .runtimeEvent = services.runtimeEvent,
                                              });
}

// The keyboard layout is looked up on each build, so choosing the section again starts from the
// layout current at that time.
QWidget* makeShortcutsPane(const SettingsPaneServices& services) {
    return new ShortcutsPane({
        .settings = services.settings,
        .eventHook = services.eventHook,
        .mainExecutor = services.mainExecutor,
        .keyboardLayout = QtKeyboardLayout::current(),
    });
}

QWidget* makeSubtitlePane(const SettingsPaneServices& services) {
    // Positional, unlike the named initialisers above: the order must follow the fields of the
    // pane's environment.
    return new SubtitlePane({services.settings, services.mainExecutor, services.compositor, services.colorSampler});
}

QWidget* makeTranslatePane(const SettingsPaneServices& services) {
    return new TranslatePane({
        .settings = services.settings,
        .live = services.live,
        .mainExecutor = services.mainExecutor,
        .platform = services.translationPlatform,
    });
}

QWidget* makeUsagePane(const SettingsPaneServices& services) {
    // Also positional. The main executor and the worker have the same type, so swapping them would
    // still compile and would put blocking work on the GUI executor.
    return new UsagePaneView(UsagePane::Environment{services.mainExecutor, services.worker, services.clock,
                                                    services.catalog, services.notifications});
}

}  // namespace

// The catalog's directories are not prepared here but when the callback is called. It captures the
// catalog, not `services`, so the returned environment may outlive the struct passed in, though
// not the services it refers to.
DiagnosticsStorageSettingsSection::Environment diagnosticsStorageEnvironment(const SettingsPaneServices& services) {
    RecordingCatalog& catalog = services.catalog;
    return {
        .mainExecutor = services.mainExecutor,
        .worker = services.worker,
        .notifications = services.notifications,
        .opener = services.opener,
        .clipboard = services.clipboard,
        .appSupportBase = LumenvalePaths::appSupportBase(),
        .prepareDirectories = [&catalog] { (void)catalog.prepareDirectoriesBlocking(); },
        .lookup = DiagnosticsCommandBuilder::processEnvironment(),
        .options = {},
    };
}

// Each factory captures the struct by value, so the table may outlive the argument; a reference
// capture would dangle once the caller's struct is gone. The copies still refer to the same
// service objects, and each one shares ownership of the translation platform. Keys are matched
// exactly and must equal the section ids: "About" would not find "about".
SettingsPaneTable standardSettingsPanes(const SettingsPaneServices& services) {
    // A section without a row shows an empty content area under its header.
    return {
        {"about", [services] { return makeAboutPane(services); }},
        {"advanced", [services] { return makeAdvancedPane(services); }},
        {"general", [services] { return makeGeneralPane(services); }},
        {"recording",
         [services] { return static_cast<QWidget*>(new RecordingPane(services.settings, services.mainExecutor)); }},
        {"shortcuts", [services] { return makeShortcutsPane(services); }},
        {"subtitle", [services] { return makeSubtitlePane(services); }},
        {"translate", [services] { return makeTranslatePane(services); }},
        {"usage", [services] { return makeUsagePane(services); }},
        {"vocabulary",
         [services] {
             // Cast to the table's common return type, as in the recording entry. No parent is
             // passed; the content area takes the pane over when it adds it to its layout.
             return static_cast<QWidget*>(
                 new VocabularyPaneView(services.vocabulary, services.vocabularyPreferences, services.mainExecutor));
         }},
    };
}

}  // namespace lumenvale
