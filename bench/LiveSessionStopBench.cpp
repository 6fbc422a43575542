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

#include "App/Preferences/AppSettings.hpp"
#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Session/Persistence/LiveRecordingTracker.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Tests/Support/RunToEnd.hpp"
#include "bench/GeneratedCaptionSession.hpp"
#include "bench/LiveSessionBenchRig.hpp"
#include "bench/SessionWavFile.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// The events the store and its recorder send, kept for the figures; they arrive on several threads.
struct StopBenchEvents {
    RuntimeEventSink sink() {
        return [this](std::string_view name, const nlohmann::json& fields, bool, std::source_location) {
            std::lock_guard lock(mutex);
            events.emplace_back(std::string(name), fields);
            if (name == "listen.stop.engineDrain.done") engineDrained = true;
        };
    }
    std::vector<std::pair<std::string, nlohmann::json>> snapshot() {
        std::lock_guard lock(mutex);
        return events;
    }

    std::mutex mutex;
    std::vector<std::pair<std::string, nlohmann::json>> events;
    std::atomic<bool> engineDrained = false;
};

// Translation off and the recording on; the store runs on the system clock so the steps' "elapsedMS" are real. The
// timers never advance, so no time-out fires while the hour is fed or the stop runs.
std::unique_ptr<LiveSessionBenchRig> stopBenchRig(bool lossless, StopBenchEvents& events) {
    return std::make_unique<LiveSessionBenchRig>(
        &SystemClock::shared(),
        [lossless](AppSettings& settings) {
            settings.translationBackend = std::string(TranslationSupport::disabledBackendName);
            settings.recordWhileCaptioning = true;
            settings.recordLosslessAudio = lossless;
        },
        events.sink());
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
        StopBenchEvents events;
        const auto rigOwner = stopBenchRig(lossless, events);
        LiveSessionBenchRig& rig = *rigOwner;
        rig.startListening();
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
        writeSessionWav(hourWav, 3600.0);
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
            if (!swapped && events.engineDrained) {
                fs::rename(hourWav, recordingPath);
                swapped = true;
            }
            const std::size_t eventsBefore = events.snapshot().size();
            const auto started = Stopwatch::now();
            if (rig.main.runOne()) {
                const double took = millis(Stopwatch::now() - started);
                if (took > longestTurnMS) {
                    longestTurnMS = took;
                    // The events the turn sent name it (another thread may have added one meanwhile).
                    const auto after = events.snapshot();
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
        for (auto& event : events.snapshot()) {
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
