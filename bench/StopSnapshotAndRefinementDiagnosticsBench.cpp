// Two costs of the stop and refinement diagnostics. A stop snapshot of 10,000 visible sentences, built and written on
// one thread as the stop path's worker does (the goal is under 200 ms). And the diagnostics of one refinement of a
// ten-minute recording (one result a second, two split pieces a result, 200 final sentences, each translated):
// the process's CPU time from opening the session to closing it, writer queues included, to set against the
// refinement benchmark's CPU time for the same recording.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/Refinement/HistoryRefinementDiagnosticsSession.hpp"
#include "Core/Caption/Logs/LiveCaptionStopSnapshotLog.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// RUSAGE_SELF covers every thread of the process, so work handed to writer threads counts too,
// while time spent waiting does not. User and system time are summed, whole seconds apart from
// microseconds: 2 s + 1 s with 300,000 µs + 400,000 µs gives 3.7.
double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Does nothing, so building and changing the settings starts no preheating beside the measured
// work.
class IdlePreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

// Ignores start and stop, so the recorder's run carries no sampling work into the timed loop.
class SilentSampler final : public PerfSampling {
public:
    void start(const fs::path&, double, PipelineSnapshotProvider) override {}
    void stop() override {}
};

// Each call draws fresh identifiers, even for the same `n`. The translation result points back at
// the segment's own id, which ties the translated text to this row. The refinement bench takes
// only the source text from here.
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

void stopSnapshotOfTenThousandUnits(benchmark::State& state) {
    InMemoryDefaultsStore defaults;
    FakeWindowSystem windows;
    FakeLoginItemService loginItem;
    IdlePreheater preheater;
    // The settings are declared after the fakes they refer to, so they are destroyed before them.
    AppSettings settings(AppSettings::Environment{defaults, windows, loginItem, preheater, {}});
    settings.diagnosticsLevel = DiagnosticsLevel::standard;
    settings.syncLegacyDiagnosticsFields();
    NotificationCenter notifications;
    SilentSampler sampler;
    TemporaryFolder base;
    // Nothing advances this clock, so every iteration stamps its snapshot with the same capture
    // time.
    VirtualClock clock(1'700'000'000.0);
    SessionDiagnosticsRecorder recorder(SessionDiagnosticsRecorder::Environment{
        clock, settings, base.path(), notifications, {}, [] { return Uuid::random(); }, sampler,
        DiagnosticsRunContext::windowVisibilityLookup(windows), {}, {}});
    // Starting the run outside the timed loop keeps its set-up out of the figure; the snapshots
    // and the size check below need the run folder it provides.
    recorder.start("apple-analyzer-en", "English (American)", AudioSource::systemAudio(), "系统声音",
                   LiveAudioInactivityAutoStopConfiguration::forMinutes(1), 0, true);
    std::vector<CaptionSegment> visible;
    // The rows are built once up front, so the loop times only turning them into a snapshot and
    // writing it.
    for (int n = 0; n < 10'000; ++n) visible.push_back(sentence(n));

    double snapshotBytes = 0;
    for (auto _ : state) {
        // A fresh snapshot for each iteration, so units from the previous one cannot pile up.
        LiveCaptionStopSnapshot snapshot;
        snapshot.capturedAt = clock.wallNow();
        snapshot.reason = "listen.stop.afterTranslationDrain";
        LiveCaptionStopSnapshotLog::fillUnits(snapshot, visible);
        recorder.writeLiveCaptionStopSnapshot(snapshot);
    }
    // Read once, after the last iteration. This overload of `file_size` throws when the file is
    // missing, so an unwritten snapshot ends the bench instead of reporting zero.
    snapshotBytes = static_cast<double>(fs::file_size(*recorder.runDir() / "live-window-stop-snapshot.json"));
    state.counters["snapshotMiB"] = snapshotBytes / (1024.0 * 1024.0);
}
BENCHMARK(stopSnapshotOfTenThousandUnits)->Unit(benchmark::kMillisecond)->Iterations(5);

void refinementDiagnosticsOfTenMinutes(benchmark::State& state) {
    // One iteration makes 600 result calls, 600 × 2 = 1,200 split calls, and a start and a success
    // for each of 200 sentences.
    constexpr int results = 600, pieces = 2, finals = 200;
    TemporaryFolder base;
    const fs::path run = base.path() / "Live-2026-03-07-21-04-00";
    fs::create_directories(run / "events");
    // The manifest and the events folder are in place before the first session opens; all
    // iterations share this one run folder.
    TemporaryFolder::writeAll(run / "manifest.json", R"({"capturesFullDiagnostics": true, "files": []})");
    const HistoryRefinementRequest request{Uuid::random(), "/home/user/talk.wav", "apple-analyzer-en",
                                                    "en-US", "苹果", "es"};
    SystemClock clock;
    std::vector<SpeechAnalyzerFileTranscriptionResult::Segment> segments;
    for (int n = 0; n < finals; ++n) {
        // Sentences start three seconds apart and last 2.5: the last, n = 199, spans 597 to 599.5,
        // which fills the ten minutes. The twelve words match the sentence's own word count, all
        // stamped at its start.
        segments.push_back({sentence(n).sourceText, n * 3.0, n * 3.0 + 2.5, std::vector<
                               SpeechAnalyzerFileTranscriptionResult::Segment::Word>(12, {"word", n * 3.0, n * 3.0})});
    }
    double cpu = 0;
    for (auto _ : state) {
        // Read before the session is made, so opening it is part of the cost.
        const double began = processCPUSeconds();
        auto session = HistoryRefinementDiagnosticsSession::make(request, run, {clock, {}});
        auto callbacks = session->fileTranscriberDiagnostics();
        for (int r = 1; r <= results; ++r) {
            SpeechAnalyzerFileResultSummary summary;
            summary.sequence = r;
            // Every third result is final: 3, 6, up to 600, which gives 200 and agrees with
            // `finals`.
            summary.isFinal = r % 3 == 0;
            summary.localeIdentifier = "en-US";
            summary.textHash = "0123456789abcdef";
            // The index wraps to stay within the 200 segments: result 199 takes the last text,
            // result 200 the first again, so each text serves three results.
            summary.textPreview = segments[static_cast<std::size_t>(r % finals)].text;
            summary.audioStartSeconds = r;
            callbacks.onResult(summary);
            for (int p = 0; p < pieces; ++p) {
                SpeechAnalyzerFileSplitObservation piece;
                piece.resultSequence = r;
                piece.pieceIndex = p;
                piece.pieceCount = pieces;
                piece.text = summary.textPreview;
                piece.startSeconds = r;
                piece.endSeconds = r + 0.5;
                piece.splitStrategy = "sentenceSegmenter.fileFinal";
                callbacks.onSplit(piece);
            }
        }
        session->recordFinalSegments(segments);
        session->recordSourceSaved(finals, "audioWord");
        for (int n = 0; n < finals; ++n) {
            const auto& text = segments[static_cast<std::size_t>(n)].text;
            // Each sentence's start is recorded before its success, one sentence at a time.
            session->recordTranslationStart(n, text, "en", "es");
            session->recordTranslationSuccess(n, text, "Frase número " + std::to_string(n) + ".", "en", "es", 0.2);
        }
        session->recordBilingualSaved(finals, "es");
        // The session is closed before the second CPU reading, so the work of closing falls inside
        // the difference.
        session->close("finished");
        cpu += processCPUSeconds() - began;
    }
    state.counters["cpuSeconds"] = cpu / static_cast<double>(state.iterations());
    std::uintmax_t bytes = 0;
    // Sums the files the shared events folder holds after the last iteration. Unlike the CPU
    // figure, this is not divided by the number of iterations.
    for (const auto& entry : fs::directory_iterator(run / "events")) bytes += entry.file_size();
    state.counters["logKiB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(refinementDiagnosticsOfTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lumenvale
