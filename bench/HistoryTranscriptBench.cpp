// The history transcript of a two-hour bilingual session (2,000 sentences, about 20,000 words, a timeline with a
// sentence every 3.6 s), shown offscreen on the GUI thread beside a loaded player:
// - ShowPane: from making the view until it has painted; goal: well under a second.
// - PositionUpdate: the view's reaction to one position report (0.05 s apart): the active sentence, the highlight
//   and the scroll request; goal: under 2 ms. The player's own seek is left out of the time (it reschedules its
//   output, which is not the view's cost); "sentenceChanges" says how many reports moved the highlight.
// - SentenceJump: the same with every report in a new sentence (3.6 s apart), the worst case.
// - SeekAndUpdate: PositionUpdate with the player's seek counted, for comparison.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "App/History/Views/HistoryTranscriptContent.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

constexpr int kSentences = 2000;
constexpr double kSentenceSeconds = 3.6;

QApplication& transcriptBenchApplication() {
    static int argc = 1;
    static char name[] = "HistoryTranscriptBench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

struct Session {
    HistoryTranscriptContentModel::Inputs inputs;
    fs::path audioFile;
    std::size_t words = 0;

    Session() {
        static const char* const vocabulary[] = {"river", "people", "morning", "water", "city",  "bridge",
                                                 "light", "history", "market", "voice", "school", "garden"};
        std::string source;
        std::string bilingual;
        HistoryWordTimeline timeline;
        timeline.timingKind = "audioWord";
        for (int i = 0; i < kSentences; ++i) {
            std::string sentence = "Sentence " + std::to_string(i);
            for (int w = 0; w < 8; ++w) sentence += std::string(" ") + vocabulary[(i * 7 + w * 5) % 12];
            sentence += ".";
            words += 10;
            source += sentence + "\n";
            bilingual += sentence + "\n这是第" + std::to_string(i) + "句的译文，讲河流和城市。\n\n";
            const double start = i * kSentenceSeconds;
            timeline.sentences.push_back({sentence, start, start + kSentenceSeconds - 0.4, std::nullopt, ""});
        }
        inputs = {.recordingID = Uuid::random(),
                  .payload = {source, bilingual},
                  .viewMode = 1,
                  .wordTimeline = std::move(timeline)};
        std::string pattern = (fs::temp_directory_path() / "lumenvale-transcript-bench-XXXXXX").string();
        audioFile = fs::path(mkdtemp(pattern.data())) / "session.wav";
        // Two hours at 1 kHz keeps the file small; the player only has to know its length.
        testing::writeWav(audioFile, testing::sineAtLevel(-20, kSentences * kSentenceSeconds + 5, 1000), 1000);
    }
};

Session& session() {
    static auto* made = new Session();
    return *made;
}

// A player on a manual executor and the view shown offscreen at a window's size.
struct Pane {
    ManualExecutor main;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    AudioPlayer audio{main, timers, clock, FakeAudioOutput::factory(timers, output), worker};
    HistoryEventLog events{{}};
    std::unique_ptr<HistoryTranscriptContent> content;

    void load() {
        audio.load(session().audioFile.string());
        while (worker.runUntilIdle() + main.runUntilIdle() > 0) {
        }
    }
    void show() {
        content = std::make_unique<HistoryTranscriptContent>(
            HistoryTranscriptContent::Environment{
                .model = {.mainExecutor = main, .clock = clock, .events = events, .audio = audio}, .timers = timers},
            session().inputs);
        content->resize(760, 640);
        content->show();
        main.runUntilIdle();
        QApplication::processEvents();
        content->repaint();
    }
};

void ShowPane(benchmark::State& state) {
    transcriptBenchApplication();
    session();
    Pane pane;
    pane.load();
    for (auto _ : state) {
        pane.show();
        state.PauseTiming();
        pane.content.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["sentences"] = kSentences;
    state.counters["words"] = static_cast<double>(session().words);
}
BENCHMARK(ShowPane)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void updatePositions(benchmark::State& state, double stepSeconds, bool countSeek) {
    transcriptBenchApplication();
    Pane pane;
    pane.load();
    pane.show();
    int changes = 0;
    auto subscription = pane.content->model().highlightChanged.connect([&changes] { ++changes; });
    double time = 1.0;
    for (auto _ : state) {
        time += stepSeconds;
        if (time > kSentences * kSentenceSeconds) time = 1.0;
        if (!countSeek) state.PauseTiming();
        pane.audio.seek(time, false);
        if (!countSeek) state.ResumeTiming();
        pane.main.runUntilIdle();
    }
    state.counters["sentenceChanges"] = changes;
    state.counters["builtRows"] = pane.content->builtRowCount();
}

void PositionUpdate(benchmark::State& state) { updatePositions(state, 0.05, false); }
BENCHMARK(PositionUpdate)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

void SentenceJump(benchmark::State& state) { updatePositions(state, kSentenceSeconds, false); }
BENCHMARK(SentenceJump)->Unit(benchmark::kMicrosecond)->Iterations(500)->UseRealTime();

void SeekAndUpdate(benchmark::State& state) { updatePositions(state, 0.05, true); }
BENCHMARK(SeekAndUpdate)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

}  // namespace
}  // namespace lumenvale
