#pragma once
#include <stdlib.h>

#include <QApplication>
#include <filesystem>

#include "App/AppState/AppSettings.hpp"
#include "App/AppState/PermissionsManager.hpp"
#include "App/AppState/VocabularyPreferences.hpp"
#include "App/Services/QtMainExecutor.hpp"
#include "App/Services/QtTimerService.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerPreheater.hpp"
#include "App/Input/QtKeyboardLayout.hpp"
#include "App/Settings/Views/AdvancedPane.hpp"
#include "App/Settings/Views/GeneralPane.hpp"
#include "App/Settings/Views/SettingsPaneTable.hpp"
#include "App/Settings/Views/ShortcutsPane.hpp"
#include "App/Views/LumenvaleEventHook.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/AppState/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/AppState/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/AppState/FakeSystemAudioPermissionProber.hpp"
#include "Tests/App/AppState/FakeSystemSettingsOpener.hpp"
#include "Tests/App/Settings/AdvancedPaneTestRig.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale::testing {

class SettingsWindowRigPreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

// The process-wide state the standard panes read, made once per process: the shared settings over an in-memory
// defaults domain, the vocabulary preferences, and a data folder of its own (XDG_DATA_HOME) under which the shared
// recording catalog lives. Answers the data folder; write into it before the catalog is first used.
inline const std::filesystem::path& settingsWindowSharedState() {
    static TemporaryFolder data;
    static InMemoryDefaultsStore defaults;
    static FakeWindowSystem windows;
    static FakeLoginItemService loginItem;
    static SettingsWindowRigPreheater preheater;
    static const bool made = [] {
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        AppSettings::createShared({defaults, windows, loginItem, preheater,
                                   [](std::string_view, const nlohmann::json&, bool, std::source_location) {}});
        VocabularyPreferences::createShared(defaults);
        return true;
    }();
    (void)made;
    return data.path();
}

// The settings window's panes as the application registers them, on the production executors, except those that
// would reach the live session or the desktop: the general pane over scripted permissions and a session that is
// not listening, the advanced pane over scripted session collaborators, and the shortcuts pane over an event hook
// of the rig's own (installed on the application, as the application object runs its own).
struct SettingsWindowRig {
    InMemoryDefaultsStore defaults;
    FakeSpeechRecognitionAuthorization speech;
    FakeMicrophoneAuthorization microphone;
    FakeSystemAudioPermissionProber prober;
    FakeSystemSettingsOpener opener;
    PermissionsManager permissions{{defaults, QtMainExecutor::shared(), speech, microphone, prober, opener}};
    AdvancedPaneTestRig advanced;
    FakeWindowSystem windows;
    LumenvaleEventHook hook;

    SettingsWindowRig() {
        settingsWindowSharedState();
        qApp->installEventFilter(&hook);
    }
    ~SettingsWindowRig() { qApp->removeEventFilter(&hook); }
    SettingsWindowRig(const SettingsWindowRig&) = delete;
    SettingsWindowRig& operator=(const SettingsWindowRig&) = delete;

    SettingsPaneTable panes() {
        SettingsPaneTable table = standardSettingsPanes();
        table["general"] = [this] {
            return static_cast<QWidget*>(new GeneralPane(AppSettings::shared(),
                                                         {
                                                             .permissions = permissions,
                                                             .windowSystem = windows,
                                                             .timers = QtTimerService::shared(),
                                                             .clock = SystemClock::shared(),
                                                             .mainExecutor = QtMainExecutor::shared(),
                                                             .isListening = [] { return false; },
                                                             .runtimeEvent = {},
                                                         }));
        };
        table["advanced"] = [this] {
            return static_cast<QWidget*>(
                new AdvancedPane(advanced.environment(AppSettings::shared(), QtMainExecutor::shared()),
                                 DiagnosticsStorageSettingsSection::sharedEnvironment()));
        };
        table["shortcuts"] = [this] {
            return static_cast<QWidget*>(new ShortcutsPane({
                .settings = AppSettings::shared(),
                .eventHook = hook,
                .mainExecutor = QtMainExecutor::shared(),
                .keyboardLayout = QtKeyboardLayout::current(),
            }));
        };
        return table;
    }
};

}  // namespace lumenvale::testing
