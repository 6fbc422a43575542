// One generated hour of recogniser events through the audio pipeline's callback into the session store, translation
// off: each main-executor turn an event or the caption engine's delayed flush causes is timed until it returns (its
// last display refresh included). The turns of the first, tenth and sixtieth minute show whether a turn grows with
// the session's length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "App/AppState/AppSettings.hpp"
#include "App/AppState/LiveTranscriptStore.hpp"
#include "App/AppState/PermissionsManager.hpp"
#include "App/History/RecordingCatalog.hpp"
#include "App/Services/LiveSystemAudioTranscriber.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerPreheater.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/ManualExecutor.hpp"
#include "Core/Runtime/ManualTimerService.hpp"
#include "Core/Runtime/NotificationCenter.hpp"
#include "Core/Runtime/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/AppState/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/AppState/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/AppState/FakeSystemAudioPermissionProber.hpp"
#include "Tests/App/AppState/FakeSystemSettingsOpener.hpp"
#include "Tests/App/Services/Diagnostics/FakePerfSampler.hpp"
#include "Tests/App/Services/FakeAudioTranscriber.hpp"
#include "Tests/App/Services/ScopedAppSupportBase.hpp"
#include "Tests/Support/RunToEnd.hpp"
#include "bench/GeneratedCaptionSession.hpp"

namespace lumenvale {
namespace {

class IdlePreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

class IdleSentinel final : public IdleMemorySentinel {
public:
    void start(std::optional<std::filesystem::path>, std::string, SnapshotProvider) override {}
    void stop(std::string) override {}
};

// The store with its real pipeline over a fake sound server and a scripted recogniser, in a temporary base.
struct CaptionEventRig {
    CaptionEventRig() {
        server->setServerInfo({"speakers", "builtin"});
        server->setSinks({{"speakers", "speakers.monitor", {44100, 2}}});
        server->setSources({{"speakers.monitor", "Monitor of Speakers", {44100, 2}, true}});
        speechAuthorization.status = AuthorizationStatus::authorized;
        microphoneAuthorization.status = AuthorizationStatus::authorized;
        const auto noEvents = [](std::string_view, const nlohmann::json&, bool, std::source_location) {};
        settings = std::make_unique<AppSettings>(
            AppSettings::Environment{defaults, windowSystem, loginItem, preheater, noEvents});
        permissions = std::make_unique<PermissionsManager>(PermissionsManager::Environment{
            defaults, main, speechAuthorization, microphoneAuthorization, prober, opener});
        pipeline = LiveSystemAudioTranscriber::make(
            nullptr, LiveSystemAudioTranscriber::Environment{
                         main, timers, clock,
                         [this] {
                             return LiveSystemAudioTranscriber::Settings{
                                 settings->selectedRecognitionOptionID.get(), settings->recordWhileCaptioning.get(),
                                 settings->recordLosslessAudio.get(), settings->sessionDiagnosticsEnabled.get(),
                                 settings->appleAnalyzerDiagnosticsMode.get()};
                         },
                         [this](const RecognitionOption&) -> std::shared_ptr<AudioTranscriber> {
                             transcriber = std::make_shared<testing::FakeAudioTranscriber>("engine", journal);
                             return transcriber;
                         },
                         server->factory(), [] {}, noEvents, catalog, nullptr});
        auto recorder = std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
            clock, *settings, LumenvalePaths::appSupportBase(), notifications, noEvents, Uuid::random, sampler,
            DiagnosticsRunContext::windowVisibilityLookup(windowSystem),
            [this](const Uuid& id) { return catalog.transcriptURL(id); },
            [this](const Uuid& id) { return catalog.bilingualTranscriptURL(id); }});
        store = std::make_unique<LiveTranscriptStore>(LiveTranscriptStore::Environment{
            main, timers, clock, *settings, *permissions, pipeline, display, catalog,
            [](std::optional<HistoryRefinementService::Request>) {}, notifications, noEvents,
            [] { return std::shared_ptr<Translator>(); }, std::move(recorder), sentinel});
    }

    ~CaptionEventRig() {
        store.reset();
        main.runUntilIdle();
        testing::runToEnd(main, pipeline->finishDrainingAndStop());
        pipeline.reset();
        main.runUntilIdle();
    }

    void startListening() {
        store->startListening(LiveSessionControlTrigger::toolbarPill());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (store->sessionPhase.get() != LiveSessionPhase::listening) {
            main.runUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the session did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    testing::ScopedAppSupportBase base;
    ManualExecutor main;
    VirtualClock clock{1'772'917'440.25};
    ManualTimerService timers{clock};
    NotificationCenter notifications;
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    IdlePreheater preheater;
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
    std::shared_ptr<testing::FakeAudioTranscriber> transcriber;
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
    LiveCaptionDisplayStore display{clock, notifications};
    FakePerfSampler sampler;
    IdleSentinel sentinel;
    std::unique_ptr<LiveTranscriptStore> store;
};

struct TimedTurn {
    double at;  // seconds into the session
    double microseconds;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// p50, p99 and max of the turns in the minute that ends at `minute`.
void reportMinute(benchmark::State& state, const std::vector<TimedTurn>& turns, int minute) {
    std::vector<double> window;
    for (const TimedTurn& turn : turns) {
        if (turn.at >= 60.0 * (minute - 1) && turn.at < 60.0 * minute) window.push_back(turn.microseconds);
    }
    const std::string suffix = "_" + std::to_string(minute) + "m_us";
    state.counters["p50" + suffix] = percentile(window, 0.50);
    state.counters["p99" + suffix] = percentile(window, 0.99);
    state.counters["max" + suffix] = window.empty() ? 0 : *std::max_element(window.begin(), window.end());
}

void captionEventHour(benchmark::State& state) {
    using Stopwatch = std::chrono::steady_clock;
    const auto micros = [](Stopwatch::duration elapsed) {
        return std::chrono::duration<double, std::micro>(elapsed).count();
    };
    std::vector<TimedTurn> turns;
    std::size_t events = 0;
    std::size_t commits = 0;
    double refreshes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        turns.clear();
        CaptionEventRig rig;
        rig.startListening();
        const std::vector<TimedEvent> session = generatedSession(rig.clock.wallNow(), 3600.0);
        events = session.size();
        const double refreshesBefore = rig.display.updateRequests();
        state.ResumeTiming();

        double elapsed = 0;
        for (const TimedEvent& timed : session) {
            if (timed.at > elapsed) {
                // The engine's delayed flush fires here; the session clock's tick shares the advance, so only an
                // advance that refreshed the display counts as a turn.
                const double before = rig.display.updateRequests();
                const auto started = Stopwatch::now();
                rig.timers.advance(timed.at - elapsed);
                rig.main.runUntilIdle();
                const auto took = Stopwatch::now() - started;
                if (rig.display.updateRequests() != before) turns.push_back({timed.at, micros(took)});
                elapsed = timed.at;
            }
            rig.transcriber->onEvent(timed.event);  // the recogniser's thread: copy and post
            const auto started = Stopwatch::now();
            rig.main.runUntilIdle();
            turns.push_back({timed.at, micros(Stopwatch::now() - started)});
        }

        state.PauseTiming();
        if (rig.store->sessionPhase.get() != LiveSessionPhase::listening) {
            state.SkipWithError("the session stopped before the hour ended");
        }
        commits = rig.store->core().committedSegments.get().size();
        refreshes = rig.display.updateRequests() - refreshesBefore;
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["commits"] = static_cast<double>(commits);
    state.counters["refreshes"] = refreshes;
    state.counters["turns"] = static_cast<double>(turns.size());
    for (const int minute : {1, 10, 60}) reportMinute(state, turns, minute);
}

BENCHMARK(captionEventHour)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
