// The advanced settings pane with its developer tier open, built and drawn offscreen on the GUI thread with the
// production executor, over a real settings store, a scripted live session and an empty data folder:
// - TierOpenToFirstPaint: from building the pane (tier opened at once) to its first paint; "firstPaintMs" is the
//   mean and "worstFirstPaintMs" the slowest of the runs. Goal: under 100 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "App/AppState/AppSettings.hpp"
#include "App/Services/QtMainExecutor.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerPreheater.hpp"
#include "App/Settings/Views/AdvancedPane.hpp"
#include "Core/Runtime/NotificationCenter.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Services/FakeWorkspaceOpener.hpp"
#include "Tests/App/Settings/AdvancedPaneTestRig.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using Clock = std::chrono::steady_clock;

// Creates the application on the first call and returns the same one afterwards. QApplication
// keeps referring to argc and argv, so both are static. The platform must be set before
// construction; the final 0 lets a value already in the environment win.
QApplication& advancedPaneBenchApplication() {
    static int argc = 1;
    static char name[] = "AdvancedPaneBench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Counts the paint events sent to one widget. The filter sees each event before the widget does
// and returns false, so the widget still paints as usual.
class AdvancedPaneBenchPaints final : public QObject {
public:
    explicit AdvancedPaneBenchPaints(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Does nothing, so no preheating adds to the measured time.
class AdvancedPaneBenchPreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

// The settings, fakes and rig are built once, outside the timing, and declared before the loop so
// that they outlive each pane that uses them.
void TierOpenToFirstPaint(benchmark::State& state) {
    advancedPaneBenchApplication();
    TemporaryFolder base;
    InMemoryDefaultsStore defaults;
    FakeWindowSystem windows;
    FakeLoginItemService loginItem;
    AdvancedPaneBenchPreheater preheater;
    AppSettings settings({defaults, windows, loginItem, preheater,
                          [](std::string_view, const nlohmann::json&, bool, std::source_location) {}});
    testing::AdvancedPaneTestRig rig;
    testing::FakeWorkspaceOpener opener;
    NotificationCenter notifications;
    Executor& main = QtMainExecutor::shared();

    double total = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        auto pane = std::make_unique<AdvancedPane>(
            rig.environment(settings, main),
            DiagnosticsStorageSettingsSection::Environment{
                main, ThreadPool::shared(), notifications, opener, rig.pasteboard, base.path(), [] {},
                [](std::string_view) { return std::optional<std::string>(); }, {"zh-Hans-CN", "UTC"}});
        // Opened before the pane is shown, so the first paint already has the tier in it.
        pane->model().toggleDeveloperTier();
        pane->resize(640, 900);
        // The filter goes on the viewport, since a scroll area's content is painted there and not
        // on the pane itself.
        AdvancedPaneBenchPaints painted(*pane->viewport());
        pane->show();
        // Events are handled on this thread until a paint arrives. The deadline turns a pane that
        // never paints into an error after five seconds instead of an endless wait.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (painted.paints == 0 && Clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (painted.paints == 0) state.SkipWithError("the pane never painted");
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        total += elapsed;
        worst = std::max(worst, elapsed);
        // The pane is torn down after the elapsed time is taken, so this counts in the benchmark's
        // own real time but not in the two counters. Handling the remaining events here keeps them
        // out of the next run.
        pane.reset();
        QApplication::processEvents();
    }
    // The mean over all runs: a total of 2400 ms in 30 runs gives 80.
    state.counters["firstPaintMs"] = total / static_cast<double>(state.iterations());
    state.counters["worstFirstPaintMs"] = worst;
}
// The fixed count means the worst value is always picked from 30 panes, so results of separate
// runs compare.
BENCHMARK(TierOpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace
}  // namespace lumenvale
