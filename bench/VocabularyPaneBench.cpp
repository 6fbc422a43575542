// The settings window's vocabulary pane drawn offscreen on the GUI thread, over a store with 10,000 mastered words
// and a core list of 5,000:
// - SearchKeystroke: one keystroke in the search field of the mastered list, from the new search text until the
//   list is filtered and the rows in view are painted. Goal: under 16 ms.
// - TabSwitch: a tab click (mastered and progress in turn) until the new list's rows in view are painted. Goal:
//   under 16 ms.
// - FirstShow: building the pane and painting it once.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QScrollArea>
#include <chrono>
#include <functional>
#include <random>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyListPanel.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPaneView.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Settings/Vocabulary/VocabularyTestStore.hpp"

namespace lumenvale {
namespace {

using Clock = std::chrono::steady_clock;

QApplication& application() {
    static int argc = 1;
    static char name[] = "VocabularyPaneBench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Lower-case words of 3 to 11 letters, the same on every run.
VocabularyStore::WordList words(int count, unsigned seed) {
    std::mt19937 random(seed);
    VocabularyStore::WordList found;
    for (int i = 0; i < count; ++i) {
        std::string word;
        const int length = 3 + static_cast<int>(random() % 9);
        for (int c = 0; c < length; ++c) word += static_cast<char>('a' + random() % 26);
        found.push_back(word + std::to_string(i));
    }
    return found;
}

struct Rig {
    TemporaryFolder folder;
    InMemoryDefaultsStore defaults;
    VocabularyPreferences preferences{defaults};
    std::unique_ptr<VocabularyStore> store;

    Rig() {
        application();
        auto core = words(5000, 1);
        // Half the core list mastered, and as many words of the user's own.
        auto mastered = words(7500, 2);
        mastered.insert(mastered.end(), core.begin(), core.begin() + 2500);
        store = testing::makeVocabularyStore(folder, std::move(mastered), {}, std::move(core));
    }

    std::unique_ptr<VocabularyPaneView> view() {
        auto made = std::make_unique<VocabularyPaneView>(*store, preferences, QtMainExecutor::shared());
        made->resize(640, 720);
        return made;
    }
};

// Times `step` plus a paint of the pane's viewport in every iteration; reports the mean and the worst.
void measureSteps(benchmark::State& state, VocabularyPaneView& view, const std::function<void()>& step) {
    double worst = 0;
    double total = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        step();
        view.scrollArea()->viewport()->repaint();
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        worst = std::max(worst, elapsed);
        total += elapsed;
    }
    state.counters["meanMs"] = total / static_cast<double>(state.iterations());
    state.counters["worstMs"] = worst;
}

void SearchKeystroke(benchmark::State& state) {
    Rig rig;
    auto view = rig.view();
    view->show();
    QApplication::processEvents();
    const char* const queries[] = {"a", "ab", "a", "", "e", "ex", "e", ""};
    std::size_t next = 0;
    measureSteps(state, *view, [&] { view->pane().setSearchText(queries[next++ % std::size(queries)]); });
    state.counters["rowsBuilt"] = static_cast<double>(view->listPanel()->rowsBuilt());
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(80)->UseRealTime();

void TabSwitch(benchmark::State& state) {
    Rig rig;
    auto view = rig.view();
    view->show();
    QApplication::processEvents();
    bool progress = false;
    measureSteps(state, *view, [&] {
        progress = !progress;
        view->pane().clickTab(progress ? VocabularyPaneTab::progress : VocabularyPaneTab::mastered);
    });
}
BENCHMARK(TabSwitch)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

void FirstShow(benchmark::State& state) {
    Rig rig;
    double total = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        auto view = rig.view();
        view->show();
        view->repaint();
        total += std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        view.reset();
        QApplication::processEvents();
    }
    state.counters["showMs"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(FirstShow)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace lumenvale
