/*
 * Assembles a complete listening session in one object and takes it down in a fixed order. The
 * constructor builds settings, permissions, pipeline and store in turn, each from the ones before,
 * and all share one main executor, one catalog and one notification center. Work queued on that
 * executor runs only when the bench pumps it, so `startListening` goes through `runUntil`, which
 * alternates pumping with short sleeps while other threads work. Time on the manual timers stands
 * still until the bench advances it.
 */
#pragma once
// The session store the live-session benchmarks share: its real pipeline, catalog and diagnostics recorder over a
// fake sound server and a scripted recogniser, in a temporary application-support base, with a manual main executor
// and manual timers. The store runs on the virtual clock unless a bench hands it another (the system clock, when
// the elapsed times the store reports must be real).
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "App/Diagnostics/IdleMemorySentinel.hpp"
#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/PermissionsManager.hpp"
#include "App/Preferences/SpeechAnalyzerPreheater.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Audio/FakeSystemAudioPermissionProber.hpp"
#include "Tests/App/Diagnostics/FakePerfSampler.hpp"
#include "Tests/App/Preferences/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/Preferences/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/Preferences/FakeSystemSettingsOpener.hpp"
#include "Tests/App/Speech/FakeAudioTranscriber.hpp"
#include "Tests/App/Support/ScopedAppSupportBase.hpp"
#include "Tests/Support/RunToEnd.hpp"

namespace lumenvale {
namespace {

// Keeps the settings from preheating a recogniser when a bench selects an option.
class LiveSessionBenchPreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

// Satisfies the store's need for a sentinel without watching memory, so no such work mixes into a
// bench's figures.
class LiveSessionBenchSentinel final : public IdleMemorySentinel {
public:
    void start(std::optional<std::filesystem::path>, std::string, SnapshotProvider) override {}
    void stop(std::string) override {}
};

// The callbacks built in the constructor capture `this`, so the rig must stay where it was made;
// its reference and `unique_ptr` members and its own destructor leave it neither copyable nor
// movable.
struct LiveSessionBenchRig {
    // `configure` sets the settings before the pipeline and the store read them; `sink` receives the runtime events;
    // `makeTranslator` makes the live translator (none: a session that never gets a translation).
    LiveSessionBenchRig(Clock* storeClock, const std::function<void(AppSettings&)>& configure, RuntimeEventSink sink,
                        std::function<std::shared_ptr<Translator>()> makeTranslator = {})
        : clock(storeClock ? *storeClock : virtualClock) {
        // An empty function would throw when called, so it is replaced by one that returns a null
        // translator.
        if (!makeTranslator) makeTranslator = [] { return std::shared_ptr<Translator>(); };
        // The names must agree across the three calls: the default sink "speakers" names
        // "speakers.monitor" as its monitor, and that source is then listed with the same 44,100
        // Hz stereo format.
        server->setServerInfo({"speakers", "builtin"});
        server->setSinks({{"speakers", "speakers.monitor", {44100, 2}}});
        server->setSources({{"speakers.monitor", "Monitor of Speakers", {44100, 2}, true}});
        // Both are granted before the permissions manager is built on them.
        speechAuthorization.status = AuthorizationStatus::authorized;
        microphoneAuthorization.status = AuthorizationStatus::authorized;
        // Events from the settings are dropped here; `sink` is handed only to the pipeline, the
        // recorder and the store.
        const auto noEvents = [](std::string_view, const nlohmann::json&, bool, std::source_location) {};
        settings = std::make_unique<AppSettings>(
            AppSettings::Environment{defaults, windowSystem, loginItem, preheater, noEvents});
        if (configure) configure(*settings);
        permissions = std::make_unique<PermissionsManager>(PermissionsManager::Environment{
            defaults, main, speechAuthorization, microphoneAuthorization, prober, opener});
        pipeline = LiveSystemAudioTranscriber::make(
            nullptr, LiveSystemAudioTranscriber::Environment{
                         main, timers, clock,
                         [this] {
                             // Evaluated at each call rather than captured once, so a setting
                             // changed after construction is seen the next time the pipeline asks.
                             return LiveSystemAudioTranscriber::Settings{
                                 settings->selectedRecognitionOptionID.get(), settings->recordWhileCaptioning.get(),
                                 settings->recordLosslessAudio.get(), settings->sessionDiagnosticsEnabled.get(),
                                 settings->recogniserDiagnosticsMode.get()};
                         },
                         [this](const RecognitionOption&) -> std::shared_ptr<AudioTranscriber> {
                             // Each request makes a new transcriber and replaces the one the rig
                             // holds, so a pointer kept from an earlier session may no longer be
                             // the current one. The journal is the same for all of them.
                             transcriber = std::make_shared<testing::FakeAudioTranscriber>("engine", journal);
                             return transcriber;
                         },
                         server->factory(), [] {}, sink, catalog, nullptr});
        auto recorder = std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
            clock, *settings, LumenvalePaths::appSupportBase(), notifications, sink, Uuid::random, sampler,
            DiagnosticsRunContext::windowVisibilityLookup(windowSystem),
            [this](const Uuid& id) { return catalog.paths().transcriptURL(id); },
            [this](const Uuid& id) { return catalog.paths().bilingualTranscriptURL(id); }});
        // Built last because it refers to the settings, permissions, pipeline and catalog made
        // above. It takes ownership of the recorder, and refinement requests it issues are
        // discarded.
        store = std::make_unique<LiveTranscriptStore>(LiveTranscriptStore::Environment{
            main, timers, clock, *settings, *permissions, pipeline, display, catalog,
            [](std::optional<HistoryRefinementRequest>) {}, notifications, sink,
            std::move(makeTranslator), std::move(recorder), sentinel});
    }

    ~LiveSessionBenchRig() {
        // The store goes first, while the pipeline it uses still exists; pumping then runs
        // whatever its destruction left queued.
        store.reset();
        main.runUntilIdle();
        // Draining needs the main executor, so it is pumped until the stop completes; only then
        // does the rig let go of the pipeline. The last pump runs while all the members are still
        // alive.
        testing::runToEnd(main, pipeline->finishDrainingAndStop());
        pipeline.reset();
        main.runUntilIdle();
    }

    // Runs the main executor until `done` holds; the catalog and the capture work on their own threads meanwhile.
    template <class F>
    void runUntil(F done, const char* failure, std::chrono::seconds limit = std::chrono::seconds(60)) {
        // The deadline is on the real steady clock, because virtual time does not move here. A
        // condition that already holds returns at once, without pumping.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            main.runUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(failure);
            // Gives the other threads a chance to run between pumps. It does not advance the
            // manual timers: a condition that waits for one needs the bench to move virtual time.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Returns once the session is listening, and throws if that takes more than 15 real seconds.
    void startListening() {
        store->startListening(LiveSessionControlTrigger::toolbarPill());
        runUntil([this] { return store->sessionPhase.get() == LiveSessionPhase::listening; },
                 "the session did not start", std::chrono::seconds(15));
    }

    // Declared first so that the temporary base is in force before the catalog below asks for its
    // path, and is removed only after every other member is gone.
    testing::ScopedAppSupportBase base;
    ManualExecutor main;
    VirtualClock virtualClock{1'772'917'440.25};
    // Bound to the virtual clock even when the store is given another one, so timers fire by
    // manual advance in either case.
    ManualTimerService timers{virtualClock};
    // Refers either to the member above or to the caller's clock, which must then outlive the rig.
    Clock& clock;
    NotificationCenter notifications;
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    LiveSessionBenchPreheater preheater;
    InMemoryDefaultsStore defaults;
    std::unique_ptr<AppSettings> settings;
    FakeSpeechRecognitionAuthorization speechAuthorization;
    FakeMicrophoneAuthorization microphoneAuthorization;
    FakeSystemAudioPermissionProber prober;
    FakeSystemSettingsOpener opener;
    std::unique_ptr<PermissionsManager> permissions;
    std::shared_ptr<FakeAudioServer> server = FakeAudioServer::make();
    RecordingCatalog catalog{{LumenvalePaths::appSupportBase(), notifications, {}, {}}};
    std::shared_ptr<testing::FakeAudioTranscriber::Journal> journal =
        std::make_shared<testing::FakeAudioTranscriber::Journal>();
    // Null until the pipeline first asks for a transcriber.
    std::shared_ptr<testing::FakeAudioTranscriber> transcriber;
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
    LiveCaptionDisplayStore display{clock, notifications};
    FakePerfSampler sampler;
    LiveSessionBenchSentinel sentinel;
    std::unique_ptr<LiveTranscriptStore> store;
};

}  // namespace
}  // namespace lumenvale
