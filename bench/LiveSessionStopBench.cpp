// Stopping a session after one generated hour: a store holding the hour's committed sentences (with word timings)
// and a one-hour 16 kHz mono WAV as the session's recording, translation off. Measures the wall time from the stop
// request until the session is idle and the stop task has ended, each finalisation step's "elapsedMS" from the
// store's events, and the longest main-executor turn while the stop runs. Run once with the M4A transcode (lossless
// off) and once without it (lossless on, the compression is skipped).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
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
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/VirtualClock.hpp"
#include "Core/Translation/TranslationSupport.hpp"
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

namespace fs = std::filesystem;

class StopBenchPreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

class StopBenchSentinel final : public IdleMemorySentinel {
public:
    void start(std::optional<std::filesystem::path>, std::string, SnapshotProvider) override {}
    void stop(std::string) override {}
};

// The store with its real pipeline, catalog, recorder and compressor over a fake sound server and a scripted
// recogniser, in a temporary base. The store and the pipeline run on the real clock so the steps' "elapsedMS" are
// real; timers never advance, so no time-out fires while the hour is fed or the stop runs.
struct StopBenchRig {
    explicit StopBenchRig(bool lossless) {
        server->setServerInfo({"speakers", "builtin"});
        server->setSinks({{"speakers", "speakers.monitor", {44100, 2}}});
        server->setSources({{"speakers.monitor", "Monitor of Speakers", {44100, 2}, true}});
        speechAuthorization.status = AuthorizationStatus::authorized;
        microphoneAuthorization.status = AuthorizationStatus::authorized;
        const auto noEvents = [](std::string_view, const nlohmann::json&, bool, std::source_location) {};
        settings = std::make_unique<AppSettings>(
            AppSettings::Environment{defaults, windowSystem, loginItem, preheater, noEvents});
        settings->translationBackend = std::string(TranslationSupport::disabledBackendName);
        settings->recordWhileCaptioning = true;
        settings->recordLosslessAudio = lossless;
        permissions = std::make_unique<PermissionsManager>(PermissionsManager::Environment{
            defaults, main, speechAuthorization, microphoneAuthorization, prober, opener});
        const RuntimeEventSink sink = [this](std::string_view name, const nlohmann::json& fields, bool,
                                             std::source_location) {
            std::lock_guard lock(eventsMutex);
            events.emplace_back(std::string(name), fields);
            if (name == "listen.stop.engineDrain.done") engineDrained = true;
        };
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
                         server->factory(), [] {}, sink, catalog, nullptr});
        auto recorder = std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
            clock, *settings, LumenvalePaths::appSupportBase(), notifications, sink, Uuid::random, sampler,
            DiagnosticsRunContext::windowVisibilityLookup(windowSystem),
            [this](const Uuid& id) { return catalog.transcriptURL(id); },
            [this](const Uuid& id) { return catalog.bilingualTranscriptURL(id); }});
        store = std::make_unique<LiveTranscriptStore>(LiveTranscriptStore::Environment{
            main, timers, clock, *settings, *permissions, pipeline, display, catalog,
            [](std::optional<HistoryRefinementService::Request>) {}, notifications, sink,
            [] { return std::shared_ptr<Translator>(); }, std::move(recorder), sentinel});
    }

    ~StopBenchRig() {
        store.reset();
        main.runUntilIdle();
        testing::runToEnd(main, pipeline->finishDrainingAndStop());
        pipeline.reset();
        main.runUntilIdle();
    }

    template <class F>
    void runUntil(F done, const char* what) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            main.runUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(what);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::pair<std::string, nlohmann::json>> eventsSnapshot() {
        std::lock_guard lock(eventsMutex);
        return events;
    }

    testing::ScopedAppSupportBase base;
    ManualExecutor main;
    Clock& clock = SystemClock::shared();
    VirtualClock timerClock{1'772'917'440.25};
    ManualTimerService timers{timerClock};
    NotificationCenter notifications;
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    StopBenchPreheater preheater;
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
    StopBenchSentinel sentinel;
    std::mutex eventsMutex;
    std::vector<std::pair<std::string, nlohmann::json>> events;
    std::atomic<bool> engineDrained = false;
    std::unique_ptr<LiveTranscriptStore> store;
};

// One hour of 16 kHz mono 16-bit sound: a gliding tone in three of every four seconds, under light noise.
void writeStopBenchHourWav(const fs::path& file) {
    constexpr int rate = 16000;
    constexpr std::uint32_t frames = 3600u * rate;
    std::ofstream out(file, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<std::int16_t> block(rate);
    for (std::uint32_t done = 0; done < frames; done += rate) {
        for (int i = 0; i < rate; ++i) {
            const double t = double(done + static_cast<std::uint32_t>(i)) / rate;
            const double voiced = std::fmod(t, 4.0) < 3.0 ? 0.2 : 0.0;
            const double f = 180 + 60 * std::sin(2 * std::numbers::pi * 0.7 * t);
            const double s = voiced * std::sin(2 * std::numbers::pi * f * t) + noise(random);
            block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
        }
        out.write(reinterpret_cast<const char*>(block.data()), rate * 2);
    }
    if (!out) throw std::runtime_error("the hour's WAV could not be written");
}

// The generated hour's finals, each with its words spread evenly over the utterance.
std::vector<ASREvent> stopBenchFinals(double wallStart) {
    std::vector<ASREvent> finals;
    for (TimedEvent& timed : generatedSession(wallStart, 3600.0)) {
        const ASREvent::Final* final = timed.event.asFinal();
        if (final == nullptr) continue;
        std::vector<std::string> words;
        std::istringstream split(final->text);
        for (std::string word; split >> word;) words.push_back(word);
        std::vector<ASRWordTiming> timings;
        const double step = (final->end - final->start) / static_cast<double>(std::max<std::size_t>(words.size(), 1));
        for (std::size_t i = 0; i < words.size(); ++i) {
            const double start = final->start + step * static_cast<double>(i);
            timings.push_back({words[i], start, start + step});
        }
        finals.push_back(ASREvent::final(final->text, final->start, final->end, final->reason, std::move(timings)));
    }
    return finals;
}

void sessionStopAfterAnHour(benchmark::State& state) {
    using Stopwatch = std::chrono::steady_clock;
    const auto millis = [](Stopwatch::duration elapsed) {
        return std::chrono::duration<double, std::milli>(elapsed).count();
    };
    const bool lossless = state.range(0) != 0;
    double toIdleMS = 0;
    double toTaskEndMS = 0;
    double longestTurnMS = 0;
    double requestTurnMS = 0;  // the stop request's own synchronous part
    double turns = 0;
    double commits = 0;
    std::vector<std::pair<std::string, nlohmann::json>> stepEvents;
    std::string longestTurnEvents;
    for (auto _ : state) {
        state.PauseTiming();
        StopBenchRig rig(lossless);
        rig.store->startListening(LiveSessionControlTrigger::toolbarPill());
        rig.runUntil([&] { return rig.store->sessionPhase.get() == LiveSessionPhase::listening; },
                     "the session did not start");
        rig.runUntil([&] { return rig.store->recordingTracker().hasCurrentRecording(); },
                     "the session's recording was not registered");
        const Uuid recordingID = *rig.store->recordingTracker().currentID();
        std::string recordingPath;
        for (const auto& recording : testing::runToEnd(rig.main, rig.catalog.load())) {
            if (recording.id == recordingID) recordingPath = recording.filePath;
        }
        if (recordingPath.empty()) throw std::runtime_error("the recording has no index entry");
        // The hour's sound waits beside the recording; it replaces the recorder's short file once the stop's drain
        // closed it, so the compression sees an hour.
        const fs::path hourWav = LumenvalePaths::appSupportBase() / "stop-bench-hour.wav";
        writeStopBenchHourWav(hourWav);
        for (const ASREvent& final : stopBenchFinals(rig.clock.wallNow() - 3600.0)) {
            rig.transcriber->onEvent(final);
            rig.main.runUntilIdle();
        }
        commits = static_cast<double>(rig.store->core().committedSegments.get().size());
        if (rig.store->sessionPhase.get() != LiveSessionPhase::listening) {
            state.SkipWithError("the session stopped before the hour ended");
            break;
        }
        state.ResumeTiming();

        longestTurnMS = 0;
        longestTurnEvents = " listen.stop.requested";
        turns = 0;
        bool swapped = false;
        bool idle = false;
        const auto requested = Stopwatch::now();
        {
            const auto started = Stopwatch::now();
            rig.store->stopListening(LiveSessionControlTrigger::toolbarPill());
            requestTurnMS = millis(Stopwatch::now() - started);
            longestTurnMS = requestTurnMS;
            ++turns;
        }
        const auto deadline = requested + std::chrono::seconds(120);
        while (rig.store->hasStopTask() || !idle) {
            if (!swapped && rig.engineDrained) {
                fs::rename(hourWav, recordingPath);
                swapped = true;
            }
            const std::size_t eventsBefore = rig.eventsSnapshot().size();
            const auto started = Stopwatch::now();
            if (rig.main.runOne()) {
                const double took = millis(Stopwatch::now() - started);
                if (took > longestTurnMS) {
                    longestTurnMS = took;
                    // The events the turn sent name it (another thread may have added one meanwhile).
                    const auto after = rig.eventsSnapshot();
                    longestTurnEvents.clear();
                    for (std::size_t i = eventsBefore; i < after.size(); ++i) longestTurnEvents += " " + after[i].first;
                }
                ++turns;
            } else {
                if (Stopwatch::now() > deadline) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (!idle && rig.store->sessionPhase.get() == LiveSessionPhase::idle) {
                idle = true;
                toIdleMS = millis(Stopwatch::now() - requested);
            }
            if (!rig.store->hasStopTask() && toTaskEndMS == 0) toTaskEndMS = millis(Stopwatch::now() - requested);
        }

        state.PauseTiming();
        if (!idle || rig.store->hasStopTask()) state.SkipWithError("the stop did not end within two minutes");
        if (!swapped) state.SkipWithError("the stop never drained the engine");
        stepEvents.clear();
        for (auto& event : rig.eventsSnapshot()) {
            if (event.first.starts_with("listen.stop.")) stepEvents.push_back(std::move(event));
        }
        state.ResumeTiming();
    }
    state.SetLabel("longest turn sent:" + longestTurnEvents);
    state.counters["commits"] = commits;
    state.counters["toIdle_ms"] = toIdleMS;
    state.counters["toTaskEnd_ms"] = toTaskEndMS;
    state.counters["longestTurn_ms"] = longestTurnMS;
    state.counters["requestTurn_ms"] = requestTurnMS;
    state.counters["turns"] = turns;
    for (const auto& [name, fields] : stepEvents) {
        const auto elapsed = fields.find("elapsedMS");
        if (elapsed != fields.end() && elapsed->is_number()) {
            state.counters[name.substr(std::string("listen.stop.").size()) + "_ms"] = elapsed->get<double>();
        } else if (name.starts_with("listen.stop.audioCompress.")) {
            state.counters[name.substr(std::string("listen.stop.").size())] = 1;
        }
    }
}

BENCHMARK(sessionStopAfterAnHour)->ArgName("lossless")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
