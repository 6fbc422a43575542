#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "App/Settings/Views/Advanced/DiagnosticsStorageSettingsSection.hpp"
#include "Core/Log/RuntimeEventSink.hpp"

namespace lumenvale {

class AppSettings;
class Clock;
class DesktopCompositor;
class Executor;
class LumenvaleEventHook;
class NotificationCenter;
class Clipboard;
class PermissionsManager;
class RecordingCatalog;
class ScreenColorSampler;
class SettingsLiveSession;
class TimerService;
class TranslationPlatform;
class VocabularyPreferences;
class VocabularyStore;
class DesktopOpener;

// Section id → the factory of that section's pane. A factory builds a fresh pane from its initial state each time
// its section is chosen; a section without a row shows an empty content area.
using SettingsPaneFactory = std::function<QWidget*()>;
using SettingsPaneTable = std::map<std::string, SettingsPaneFactory, std::less<>>;

// What the application's panes are built over. The composition root makes each service and hands it in; every
// reference outlives the panes made from the table.
struct SettingsPaneServices {
    AppSettings& settings;
    // The GUI executor: the panes refresh there after every change of what they show.
    Executor& mainExecutor;
    // Blocking work: usage statistics, the diagnostics folders.
    Executor& worker;
    TimerService& timers;  // fires on the main executor
    const Clock& clock;
    NotificationCenter& notifications;
    PermissionsManager& permissions;
    SettingsLiveSession& live;
    RecordingCatalog& catalog;
    VocabularyStore& vocabulary;
    VocabularyPreferences& vocabularyPreferences;
    std::shared_ptr<TranslationPlatform> translationPlatform;
    DesktopOpener& opener;
    Clipboard& clipboard;
    const DesktopCompositor& compositor;
    ScreenColorSampler& colorSampler;
    // Where a shortcut row being recorded installs its key-down monitor.
    LumenvaleEventHook& eventHook;
    RuntimeEventSink runtimeEvent;
    std::function<void()> checkForUpdates;
};

// The panes of the settings window as the application shows them. Each pane adds its row here as it lands.
SettingsPaneTable standardSettingsPanes(const SettingsPaneServices& services);

// The advanced pane's diagnostics storage section over the same services.
DiagnosticsStorageSettingsSection::Environment diagnosticsStorageEnvironment(const SettingsPaneServices& services);

}  // namespace lumenvale
