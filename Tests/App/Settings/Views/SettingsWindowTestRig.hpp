#pragma once
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "App/Desktop/QtClipboard.hpp"
#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/Desktop/QtX11Compositor.hpp"
#include "App/Diagnostics/IdleMemorySentinel.hpp"
#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/Input/QtKeyboardLayout.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/PermissionsManager.hpp"
#include "App/Preferences/SpeechAnalyzerPreheater.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Settings/LiveTranscriptStoreSettingsSession.hpp"
#include "App/Settings/Views/Advanced/AdvancedPane.hpp"
#include "App/Settings/Views/General/GeneralPane.hpp"
#include "App/Settings/Views/SettingsPaneTable.hpp"
#include "App/Settings/Views/Shortcuts/ShortcutsPane.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "App/Views/Application/LumenvaleEventHook.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Tests/App/Audio/FakeSystemAudioPermissionProber.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Diagnostics/FakePerfSampler.hpp"
#include "Tests/App/Preferences/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/Preferences/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/Preferences/FakeSystemSettingsOpener.hpp"
#include "Tests/App/Settings/AdvancedPaneTestRig.hpp"
#include "Tests/App/Settings/FakeScreenColorSampler.hpp"
#include "Tests/App/Speech/FakeAudioTranscriber.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale::testing {

class SettingsWindowRigPreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

class SettingsWindowRigSentinel final : public IdleMemorySentinel {
public:
    void start(std::optional<std::filesystem::path>, std::string, SnapshotProvider) override {}
    void stop(std::string) override {}
};

// The application's live session store, made shared over the shared settings with a fake sound server and a scripted
// recogniser: panes that reach the session through the shared store find one that is idle. Never destroyed, as the
// application's is not.
// The shared live session store lives until the process ends and refers to what it was made over: those are made
// once, kept reachable and never destroyed.
template <typename T, typename... Args>
T& settingsWindowKept(Args&&... args) {
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    auto made = std::make_shared<T>(std::forward<Args>(args)...);
    kept->push_back(made);
    return *made;
}

inline void makeSettingsWindowSharedLiveSession(InMemoryDefaultsStore& defaults, FakeWindowSystem& windows) {
    const RuntimeEventSink noEvents = [](std::string_view, const nlohmann::json&, bool, std::source_location) {};
    Executor& main = QtMainExecutor::shared();
    TimerService& timers = QtTimerService::shared();
    const Clock& clock = SystemClock::shared();
    NotificationCenter& notifications = NotificationCenter::shared();
    AppSettings& settings = AppSettings::shared();
    RecordingCatalog& catalog = RecordingCatalog::shared();
    auto* speech = &settingsWindowKept<FakeSpeechRecognitionAuthorization>();
    auto* microphone = &settingsWindowKept<FakeMicrophoneAuthorization>();
    auto* prober = &settingsWindowKept<FakeSystemAudioPermissionProber>();
    auto* opener = &settingsWindowKept<FakeSystemSettingsOpener>();
    auto* permissions = &settingsWindowKept<PermissionsManager>(
        PermissionsManager::Environment{defaults, main, *speech, *microphone, *prober, *opener});
    auto server = FakeAudioServer::make();
    server->setServerInfo({"speakers", "builtin"});
    server->setSinks({{"speakers", "speakers.monitor", {44100, 2}}});
    server->setSources({{"speakers.monitor", "Monitor of Speakers", {44100, 2}, true}});
    auto journal = std::make_shared<testing::FakeAudioTranscriber::Journal>();
    auto pipeline = LiveSystemAudioTranscriber::make(
        nullptr, LiveSystemAudioTranscriber::Environment{
                     main, timers, clock,
                     [&settings] {
                         return LiveSystemAudioTranscriber::Settings{
                             settings.selectedRecognitionOptionID.get(), settings.recordWhileCaptioning.get(),
                             settings.recordLosslessAudio.get(), settings.sessionDiagnosticsEnabled.get(),
                             settings.recogniserDiagnosticsMode.get()};
                     },
                     [journal](const RecognitionOption&) -> std::shared_ptr<AudioTranscriber> {
                         return std::make_shared<testing::FakeAudioTranscriber>("engine", journal);
                     },
                     server->factory(), [] {}, noEvents, catalog, nullptr});
    auto* sampler = &settingsWindowKept<FakePerfSampler>();
    auto recorder = std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
        clock, settings, LumenvalePaths::appSupportBase(), notifications, noEvents, Uuid::random, *sampler,
        DiagnosticsRunContext::windowVisibilityLookup(windows),
        [&catalog](const Uuid& id) { return catalog.paths().transcriptURL(id); },
        [&catalog](const Uuid& id) { return catalog.paths().bilingualTranscriptURL(id); }});
    auto* display = &settingsWindowKept<LiveCaptionDisplayStore>(clock, notifications);
    auto* sentinel = &settingsWindowKept<SettingsWindowRigSentinel>();
    LiveTranscriptStore::createShared(LiveTranscriptStore::Environment{
        main, timers, clock, settings, *permissions, pipeline, *display, catalog,
        [](std::optional<HistoryRefinementRequest>) {}, notifications, noEvents,
        [] { return std::shared_ptr<Translator>(); }, std::move(recorder), *sentinel});
}

// The process-wide state the standard panes read, made once per process: the shared settings over an in-memory
// defaults domain, the vocabulary preferences, a data folder of its own (XDG_DATA_HOME) under which the shared
// recording catalog lives, and an idle shared live session store. Answers the data folder.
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
        makeSettingsWindowSharedLiveSession(defaults, windows);
        return true;
    }();
    (void)made;
    return data.path();
}

// The settings panes' view of the shared live session store, which settingsWindowSharedState leaves idle.
inline SettingsLiveSession& settingsWindowLiveSession() {
    settingsWindowSharedState();
    static LiveTranscriptStoreSettingsSession session(LiveTranscriptStore::shared());
    return session;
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
    FakeDesktopOpener workspace;
    FakeScreenColorSampler colorSampler;

    SettingsWindowRig() {
        settingsWindowSharedState();
        qApp->installEventFilter(&hook);
    }
    ~SettingsWindowRig() { qApp->removeEventFilter(&hook); }
    SettingsWindowRig(const SettingsWindowRig&) = delete;
    SettingsWindowRig& operator=(const SettingsWindowRig&) = delete;

    // The services the composition root hands the panes, over the shared state; nothing opens a browser or grabs the
    // screen.
    SettingsPaneServices services() {
        return {
            .settings = AppSettings::shared(),
            .mainExecutor = QtMainExecutor::shared(),
            .worker = ThreadPool::shared(),
            .timers = QtTimerService::shared(),
            .clock = SystemClock::shared(),
            .notifications = NotificationCenter::shared(),
            .permissions = permissions,
            .live = settingsWindowLiveSession(),
            .catalog = RecordingCatalog::shared(),
            .vocabulary = VocabularyStore::shared(),
            .vocabularyPreferences = VocabularyPreferences::shared(),
            .translationPlatform = ApertiumTranslationPlatform::shared(),
            .opener = workspace,
            .clipboard = QtClipboard::shared(),
            .compositor = QtX11Compositor::shared(),
            .colorSampler = colorSampler,
            .eventHook = hook,
            .runtimeEvent = {},
            .checkForUpdates = [] {},
        };
    }

    SettingsPaneTable panes() {
        SettingsPaneTable table = standardSettingsPanes(services());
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
                                 diagnosticsStorageEnvironment(services())));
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
