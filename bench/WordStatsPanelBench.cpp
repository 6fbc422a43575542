// The word statistics panel over the statistics of a two-hour transcript (bench/Support/TwoHourTranscript.hpp), with the
// shipped core list and 10,000 mastered words, shown offscreen 300 × 700 on the GUI thread. Goals:
//   BM_SearchKeystroke  one keystroke in the search: the list pipeline and the visible rows drawn: under 16 ms
//   BM_BucketSwitch     the other bucket chosen, the header and the visible rows drawn: under 16 ms
//   BM_FirstShow        a new panel made, laid out and drawn once (reported)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <memory>

#include "App/Desktop/DesktopOpener.hpp"
#include "App/History/Views/WordStats/HistoryVocabularyList.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsPanel.hpp"
#include "App/Words/AlertSound.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Platform/Network/FakeHttpsFetcher.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "bench/Support/TwoHourTranscript.hpp"

namespace lumenvale {
namespace {

// Times the word statistics panel as a user drives it: typing a search, switching buckets, opening
// it. One Rig, built on first use and shared by the benches, holds the statistics, the vocabulary
// store and the fakes for sound, network and browser, and show() makes a fresh panel over it.
// Redraws go through Qt's event queue, which the benches pump themselves. Nothing here runs the
// manual executor or moves the virtual clock, so work queued on those stays out of the timings.
QApplication& wordStatsPanelBenchApplication() {
    // QApplication keeps references to argc and argv for its whole life, so they are static.
    static int argc = 1;
    static char name[] = "WordStatsPanelBench";
    static char* argv[] = {name, nullptr};
    // Must come before QApplication is constructed, which picks its platform then; the 0 keeps a
    // value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

class SilentAlert final : public AlertSound {
public:
    void play() override {}
};

class NoBrowser final : public DesktopOpener {
public:
    bool openFolder(const std::filesystem::path&) override { return false; }
    bool openURL(const std::string&) override { return false; }
};

struct Rig {
    Rig() {
        VocabularyStore::Loaded loaded;
        const auto core = readWholeFile(std::filesystem::path(LUMENVALE_CORE_WORD_LIST),
                                        1u << 20);
        if (core) {
            std::size_t start = 0;
            while (start < core->size()) {
                std::size_t end = core->find('\n', start);
                // A last line without a newline runs to the end of the text, and empty lines are
                // dropped: "a\n\nb" gives a and b.
                if (end == std::string::npos) end = core->size();
                if (end > start) loaded.coreWords.push_back(core->substr(start, end - start));
                start = end + 1;
            }
        }
        // 10,000 mastered words; every fourth lemma of the transcript among them, so the list really shrinks.
        for (std::size_t i = 0; i < stats->vocabularyEntries.size() && loaded.masteredWords.size() < 2000; i += 4) {
            // Takes entries 0, 4, 8 and so on, at most 2,000 of them; a smaller vocabulary leaves
            // more to the filler below.
            loaded.masteredWords.push_back(VocabularyStore::normalizedWord(stats->vocabularyEntries[i].lemma));
        }
        // Tops the list up to 10,000: after 1,500 lemmas, i runs from 0 to 8499. The number keeps
        // the fillers distinct.
        for (int i = 0; loaded.masteredWords.size() < 10000; ++i) loaded.masteredWords.push_back("mastered" + std::to_string(i));
        // The lists arrive through `loaded`, so the third option, through which BM_LoadVocabulary
        // supplies the core list, stays empty.
        store = std::make_unique<VocabularyStore>(
            VocabularyStore::Options{folder / "Vocabulary.json", folder / "HistoryWordFavorites.json", {}},
            std::move(loaded));
        committer = std::make_unique<HistoryMasteredMarkCommitter>(timers, *store);
    }

    HistoryWordStatsPanel::Environment environment() {
        return {.mainExecutor = main,
                .timers = timers,
                .clock = clock,
                .store = *store,
                .preferences = preferences,
                .committer = *committer,
                .pronunciation = {.mainExecutor = main,
                                  .worker = main,
                                  .fetcher = fetcher,
                                  .makeOutput = FakeAudioOutput::factory(timers, output),
                                  .alert = alert},
                .opener = browser};
    }

    // The search and bucket benches call this ahead of their loops, so layout and first drawing
    // are done before timing starts; BM_FirstShow calls it inside the loop to time just that.
    std::unique_ptr<HistoryWordStatsPanel> show() {
        auto panel = std::make_unique<HistoryWordStatsPanel>(environment(), HistoryWordStatsPanel::Arguments{
                                                                                 .stats = stats,
                                                                                 .hasSourceText = true,
                                                                             });
        panel->resize(300, 700);
        panel->show();
        QApplication::processEvents();
        panel->repaint();
        return panel;
    }

    // Members are initialised in declaration order, before the constructor body: the application
    // has to exist before any widget, and `stats` must be complete when the body picks lemmas from
    // it.
    QApplication& application = wordStatsPanelBenchApplication();
    std::shared_ptr<const HistoryWordStats> stats = std::make_shared<const HistoryWordStats>(
        HistoryWordStats::build(bench::twoHourTranscript(), std::nullopt, 7200.0));
    TemporaryFolder folder;
    ManualExecutor main;
    VirtualClock clock;
    // Built on `clock`, so it has to stay declared after it.
    ManualTimerService timers{clock};
    InMemoryDefaultsStore defaults;
    VocabularyPreferences preferences{defaults};
    std::unique_ptr<VocabularyStore> store;
    std::unique_ptr<HistoryMasteredMarkCommitter> committer;
    FakeHttpsFetcher fetcher;
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    SilentAlert alert;
    NoBrowser browser;
};

// Google Benchmark may call a bench function several times while settling on an iteration count;
// the static keeps the costly set-up to one per process.
Rig& rig() {
    static Rig* shared = new Rig();
    return *shared;
}

void BM_SearchKeystroke(benchmark::State& state) {
    auto panel = rig().show();
    const char* queries[] = {"s", "st", "str", "st", "s", "", "c", "co", "c", ""};
    std::size_t next = 0;
    for (auto _ : state) {
        panel->model().setVocabularySearch(queries[next++ % std::size(queries)]);
        QApplication::processEvents();  // the queued redraw of header and list
        panel->list()->repaint();
    }
    // Read after the loop, so it counts the entries for the last query only: after 13 iterations
    // that is index 12 % 10 = 2, "str".
    state.counters["entries"] = static_cast<double>(panel->model().pending().size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BucketSwitch(benchmark::State& state) {
    auto panel = rig().show();
    int bucket = 0;
    for (auto _ : state) {
        // Alternates 1, 0, 1, so consecutive iterations never choose the same bucket.
        bucket = 1 - bucket;
        panel->model().selectFilter(bucket);
        QApplication::processEvents();
        panel->repaint();
    }
    state.counters["core"] = static_cast<double>(panel->model().buckets().coreEntries.size());
    state.counters["outside"] = static_cast<double>(panel->model().buckets().outsideLibraryEntries.size());
}
BENCHMARK(BM_BucketSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shared rig is made before the loop to keep its set-up out of the timing. Each panel is
// destroyed at the end of its iteration, so its teardown is timed too.
void BM_FirstShow(benchmark::State& state) {
    (void)rig();
    for (auto _ : state) {
        auto panel = rig().show();
        benchmark::DoNotOptimize(panel.get());
    }
}
BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumenvale
