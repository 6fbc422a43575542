// The diagnostics recorder's cost. One display-unit writer fed 8-unit frames: lines a second to the file and what
// the caller pays per frame. A busy hour (the caption-core benchmark's session) through a trace run: the process's
// CPU time over the hour of speech it stands for, the megabytes the run holds, and the time start() and finish()
// take on the main thread, finish() both after the writers caught up and with the hour's lines still queued.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "bench/GeneratedCaptionSession.hpp"
#include "bench/ProcessFigures.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::callingThreadCPUSeconds;
using bench::processCPUSeconds;

std::uintmax_t folderBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) bytes += entry.file_size();
    }
    return bytes;
}

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Waits until no file below the folder has grown for a while: the writers' queues have caught up, as they do in
// a live session where an hour of lines arrives over an hour.
void waitUntilWritersSettle(const fs::path& folder) {
    std::uintmax_t last = folderBytes(folder);
    int quiet = 0;
    while (quiet < 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::uintmax_t now = folderBytes(folder);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

CaptionSegment sentence(int n) {
    CaptionSegment segment;
    segment.sourceText = "Sentence number " + std::to_string(n) + " talks about the weather and plans for next week.";
    segment.translatedText = "第" + std::to_string(n) + "句讲的是天气和下周的计划。";
    segment.translationUnitID = Uuid::random();
    segment.translationResultSegmentID = segment.id;
    segment.startedAt = n;
    segment.committedAt = 1'700'000'000.0 + n;
    return segment;
}

DisplayUnitObservation frameOf(const std::vector<DisplayUnitObservation::Unit>& units, int index) {
    DisplayUnitObservation frame;
    frame.t = 1'700'000'000.0 + index * 0.05;
    frame.reason = "asr.partial";
    frame.sessionPhase = "listening";
    frame.configuredLayoutMode = "bilingualCompare";
    frame.effectiveLayoutMode = "bilingualCompare";
    frame.publishedFrameIndex = index;
    frame.sourceTailCount = 8;
    frame.sampledUnitLimit = 8;
    frame.units = units;
    return frame;
}

void displayUnitWriter(benchmark::State& state) {
    std::vector<CaptionSegment> tail;
    for (int n = 0; n < 8; ++n) tail.push_back(sentence(n));
    const auto units = DisplayUnitObservationLog::tailUnits(tail, 8);
    constexpr int lines = 20'000;
    std::vector<double> callerMicros;
    double linesPerSecond = 0;
    double linesPerWriterCPUSecond = 0;
    for (auto _ : state) {
        TemporaryFolder folder;
        auto writer = DisplayUnitObservationLog::Writer::open(folder / "events/display_units.ndjson");
        callerMicros.clear();
        callerMicros.reserve(lines);
        const double processBefore = processCPUSeconds();
        const double callerBefore = callingThreadCPUSeconds();
        const auto begin = Clock::now();
        for (int i = 0; i < lines; ++i) {
            auto frame = frameOf(units, i);  // what the session builds anyway
            const auto call = Clock::now();
            writer->append(std::move(frame));
            callerMicros.push_back(seconds(Clock::now() - call) * 1e6);
        }
        writer->close();
        linesPerSecond = lines / seconds(Clock::now() - begin);
        // The writer thread's own CPU: what the writer can do when the machine gives it a core.
        const double writerCPU =
            (processCPUSeconds() - processBefore) - (callingThreadCPUSeconds() - callerBefore);
        linesPerWriterCPUSecond = lines / writerCPU;
    }
    std::sort(callerMicros.begin(), callerMicros.end());
    state.counters["linesPerSecond"] = linesPerSecond;
    state.counters["linesPerWriterCPUSecond"] = linesPerWriterCPUSecond;
    state.counters["callerMedianMicros"] = callerMicros[callerMicros.size() / 2];
    state.counters["callerP99Micros"] = callerMicros[callerMicros.size() * 99 / 100];
}

// What the writer's queue does for one 8-unit line, on the benchmark's own thread: the line encoded into the
// writer's reused batch text.
void displayUnitLineEncoding(benchmark::State& state) {
    std::vector<CaptionSegment> tail;
    for (int n = 0; n < 8; ++n) tail.push_back(sentence(n));
    const auto frame = frameOf(DisplayUnitObservationLog::tailUnits(tail, 8), 1);
    std::string line;
    for (auto _ : state) {
        line.clear();
        DisplayUnitObservationLog::appendEncodedLine(line, frame);
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["lineBytes"] = static_cast<double>(line.size());
}

// The same line through its JSON tree and the sorted encoder: what the direct encoding saves.
void displayUnitLineTreeEncoding(benchmark::State& state) {
    std::vector<CaptionSegment> tail;
    for (int n = 0; n < 8; ++n) tail.push_back(sentence(n));
    const auto frame = frameOf(DisplayUnitObservationLog::tailUnits(tail, 8), 1);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto line =
            Json::encodeCompactSorted(DisplayUnitObservationLog::line(frame), {.escapeSlashes = true});
        bytes = line->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["lineBytes"] = static_cast<double>(bytes);
}

class IdlePreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

class SilentSampler final : public PerfSampling {
public:
    void start(const fs::path&, double, PipelineSnapshotProvider) override {}
    void stop() override {}
};

void busyHourTraceRun(benchmark::State& state) {
    constexpr double wallStart = 1'700'000'000.0;
    const auto session = generatedSession(wallStart, 3600.0);
    InMemoryDefaultsStore defaults;
    FakeWindowSystem windows;
    FakeLoginItemService loginItem;
    IdlePreheater preheater;
    AppSettings settings(AppSettings::Environment{defaults, windows, loginItem, preheater, {}});
    settings.diagnosticsLevel = DiagnosticsLevel::trace;
    settings.syncLegacyDiagnosticsFields();
    NotificationCenter notifications;
    SilentSampler sampler;

    std::size_t partials = 0, finals = 0, segments = 0, frames = 0;
    double cpuShare = 0, megabytes = 0, startMillis = 0, finishMillis = 0;
    for (auto _ : state) {
        TemporaryFolder base;
        VirtualClock clock(wallStart);
        ManualTimerService timers(clock);
        SessionDiagnosticsRecorder recorder(SessionDiagnosticsRecorder::Environment{
            clock, settings, base.path(), notifications, {}, [] { return Uuid::random(); }, sampler,
            DiagnosticsRunContext::windowVisibilityLookup(windows), {}, {}});
        CaptionCore::Config config{true, true, false};
        CaptionCore core([&] { return config; }, [] { return EngineCapabilities{}; }, [&] { return clock.wallNow(); },
                         CaptionCore::scheduler(timers));

        const double cpuBefore = processCPUSeconds();
        auto mark = Clock::now();
        recorder.start("apple-analyzer-en", "English (American)", AudioSource::systemAudio(), "系统声音",
                       LiveAudioInactivityAutoStopConfiguration::forMinutes(1), 0, true);
        startMillis = seconds(Clock::now() - mark) * 1e3;

        core.onBoundaryDecision = [&](const BoundaryObservation& observation) {
            recorder.boundaryWriter()->append(observation);
        };
        core.onCorrection = [&](const CorrectionObservation& observation) {
            recorder.correctionWriter()->append(observation);
        };
        frames = 0;
        core.onActivity = [&](CaptionCore::Activity activity) {
            if (activity == CaptionCore::Activity::partialDeduped) return;
            // A published frame: its tail sampled into the display-unit log.
            std::vector<CaptionSegment> tail;
            const auto& committed = core.committedSegments.get();
            for (std::size_t i = committed.size() > 8 ? committed.size() - 8 : 0; i < committed.size(); ++i) {
                tail.push_back(committed[i]);
            }
            for (const auto& live : core.liveLeadingSentences.get()) tail.push_back(live);
            DisplayUnitObservation frame;
            frame.t = clock.wallNow();
            frame.reason = activity == CaptionCore::Activity::finalApplied ? "asr.final" : "asr.partial";
            frame.publishedFrameIndex = static_cast<double>(++frames);
            frame.sourceTailCount = static_cast<int>(tail.size());
            frame.sampledUnitLimit = 8;
            frame.units = DisplayUnitObservationLog::tailUnits(tail, 8);
            recorder.displayUnitWriter()->append(std::move(frame));
        };
        partials = finals = 0;
        double elapsed = 0;
        for (const TimedEvent& timed : session) {
            if (timed.at > elapsed) {
                timers.advance(timed.at - elapsed);
                elapsed = timed.at;
            }
            recorder.eventWriter()->append(clock.wallNow(), timed.event);
            core.ingest(timed.event);
            (timed.event.isPartial() ? partials : finals) += 1;
        }
        timers.advance(1);
        segments = core.committedSegments.get().size();
        // Settled: the writers kept up, as in a live session. Otherwise finish() meets the hour's lines still queued.
        if (state.range(0) == 1) waitUntilWritersSettle(*recorder.runDir());

        std::string source;
        for (const auto& segment : core.committedSegments.get()) source += segment.sourceText + "\n";
        mark = Clock::now();
        recorder.finish(core, Uuid::random(), "/recordings/hour.m4a", LiveSessionTranscriptSnapshot::of(source, ""),
                        {{"partials", static_cast<double>(partials)}});
        finishMillis = seconds(Clock::now() - mark) * 1e3;
        recorder.closeLifecycle();
        // Includes the caption core's own work, so the recorder's share is below this.
        cpuShare = (processCPUSeconds() - cpuBefore) / 3600.0;
        megabytes = static_cast<double>(folderBytes(*recorder.lastFinishedRunDir())) / 1e6;
    }
    state.counters["partials"] = static_cast<double>(partials);
    state.counters["finals"] = static_cast<double>(finals);
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["cpuPercentOfACore"] = cpuShare * 100;
    state.counters["megabytesPerHour"] = megabytes;
    state.counters["startMillis"] = startMillis;
    state.counters["finishMillis"] = finishMillis;
}

BENCHMARK(displayUnitLineEncoding)->Unit(benchmark::kMicrosecond);
BENCHMARK(displayUnitLineTreeEncoding)->Unit(benchmark::kMicrosecond);
BENCHMARK(displayUnitWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(busyHourTraceRun)->Unit(benchmark::kMillisecond)->Iterations(1)->ArgName("settled")->Arg(1)->Arg(0);

}  // namespace
}  // namespace lumenvale
