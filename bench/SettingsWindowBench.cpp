// The settings window's root view with every pane the application registers, drawn offscreen on the GUI thread with
// the production executors (the general and advanced panes over scripted permissions and a scripted live session),
// the usage pane over a catalog of 10,000 recordings:
// - FirstShowToFirstPaint: building the view and showing it until it has painted once; "showToPaintMs" is show()
//   to that paint. Goal: under 200 ms.
// - SwitchToEachSection: a sidebar selection of each section in turn, from the click until the header and the new
//   pane have painted; "worstSwitchMs" is the slowest switch, "<id>Ms" the slowest switch to that section. Goal:
//   every switch under 200 ms. "usageResultMs" is the slowest switch to the usage section until its week of
//   recordings is shown (loaded and computed off the GUI thread, under the loading overlay meanwhile).
// - AdvancedPaneTierOpenToFirstPaint: the advanced pane built with its developer tier open, from building it to its
//   first paint, over 30 runs; "firstPaintMs" is the mean and "worstFirstPaintMs" the slowest. Goal: under 100 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <memory>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Settings/SettingsSection.hpp"
#include "App/Settings/Views/Advanced/AdvancedPane.hpp"
#include "App/Settings/Views/SettingsContentSwitch.hpp"
#include "App/Settings/Views/SettingsView.hpp"
#include "App/Settings/Views/Usage/UsagePaneView.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Settings/AdvancedPaneTestRig.hpp"
#include "Tests/App/Settings/Views/SettingsWindowTestRig.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "bench/Support/UsageRecordingLibrary.hpp"

namespace lumenvale {
namespace {

using Clock = std::chrono::steady_clock;

QApplication& application() {
    static int argc = 1;
    static char name[] = "SettingsWindowBench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Counts the paints a widget or any widget inside it receives (a scrolling pane paints only its viewport's content).
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget) : widget_(widget) { qApp->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
            auto* painted = static_cast<QWidget*>(receiver);
            if (painted == &widget_ || widget_.isAncestorOf(painted)) ++paints;
        }
        return false;
    }

private:
    QWidget& widget_;
};

// The panes read the shared settings and the recordings of the rig's data folder: 10,000 of them, written once.
void settingsWindowBenchLibrary() {
    static const bool written = [] {
        testing::settingsWindowSharedState();
        writeUsageRecordingLibrary(RecordingCatalog::shared(), 10'000, 1741352645);  // up to 7 March 2025
        return true;
    }();
    (void)written;
}

bool runUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done() && Clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct Window {
    testing::SettingsWindowRig rig;
    LumenvaleWindowPresenter presenter{{rig.windows, [] { return false; }, {}}};
    std::unique_ptr<SettingsView> view;

    Window() {
        view = std::make_unique<SettingsView>(SettingsView::Environment{
            QtMainExecutor::shared(), NotificationCenter::shared(), presenter, rig.panes()});
        view->resize(SettingsView::fullWidth, SettingsView::minimumContentHeight);
    }
    ~Window() {
        view.reset();
        QApplication::processEvents();
    }
};

void FirstShowToFirstPaint(benchmark::State& state) {
    application();
    settingsWindowBenchLibrary();
    double showToPaintMs = 0;
    for (auto _ : state) {
        Window window;
        PaintCounter painted(*window.view);
        const auto shown = Clock::now();
        window.view->show();
        if (!runUntil([&] { return painted.paints > 0; })) state.SkipWithError("the view never painted");
        showToPaintMs += std::chrono::duration<double, std::milli>(Clock::now() - shown).count();
    }
    state.counters["showToPaintMs"] = showToPaintMs / static_cast<double>(state.iterations());
}
BENCHMARK(FirstShowToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void SwitchToEachSection(benchmark::State& state) {
    application();
    settingsWindowBenchLibrary();
    Window window;
    // kSections ends with "about": starting there, every iteration switches to each section once.
    window.view->select("about");
    window.view->show();
    PaintCounter first(*window.view);
    runUntil([&] { return first.paints > 0; });
    double worst = 0;
    double usageResult = 0;
    std::map<std::string, double> worstBySection;
    for (auto _ : state) {
        for (const SettingsSection& section : kSections()) {
            PaintCounter header(*window.view->header());
            const auto started = Clock::now();
            window.view->select(section.id);
            // A section without a pane leaves the area empty: only the header and the sidebar change.
            std::unique_ptr<PaintCounter> pane;
            QWidget* built = window.view->content()->pane();
            if (built != nullptr) pane = std::make_unique<PaintCounter>(*built);
            if (!runUntil([&] { return header.paints > 0 && (!pane || pane->paints > 0); })) {
                state.SkipWithError("a switch never painted");
                return;
            }
            const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            worst = std::max(worst, elapsed);
            worstBySection[section.id] = std::max(worstBySection[section.id], elapsed);
            if (auto* usage = dynamic_cast<UsagePaneView*>(built)) {
                // Leaving before the result would only measure the switch: wait for the week of recordings.
                if (!runUntil([&] { return !usage->pane().isBusy(); })) {
                    state.SkipWithError("the usage pane never finished");
                    return;
                }
                if (usage->pane().visibleSnapshot().records.empty()) state.SkipWithError("no records in the week");
                usageResult = std::max(
                    usageResult, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            }
        }
    }
    state.counters["worstSwitchMs"] = worst;
    state.counters["usageResultMs"] = usageResult;
    for (const auto& [id, slowest] : worstBySection) state.counters[id + "Ms"] = slowest;
}
BENCHMARK(SwitchToEachSection)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void AdvancedPaneTierOpenToFirstPaint(benchmark::State& state) {
    application();
    testing::settingsWindowSharedState();
    TemporaryFolder base;
    testing::AdvancedPaneTestRig rig;
    testing::FakeDesktopOpener opener;
    NotificationCenter notifications;
    Executor& main = QtMainExecutor::shared();
    double total = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        auto pane = std::make_unique<AdvancedPane>(
            rig.environment(AppSettings::shared(), main),
            DiagnosticsStorageSettingsSection::Environment{
                main, ThreadPool::shared(), notifications, opener, rig.clipboard, base.path(), [] {},
                [](std::string_view) { return std::optional<std::string>(); }, {"zh-Hans-CN", "UTC"}});
        pane->model().toggleDeveloperTier();
        pane->resize(640, 900);
        PaintCounter painted(*pane);
        pane->show();
        if (!runUntil([&] { return painted.paints > 0; })) state.SkipWithError("the pane never painted");
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        total += elapsed;
        worst = std::max(worst, elapsed);
        pane.reset();
        QApplication::processEvents();
    }
    state.counters["firstPaintMs"] = total / static_cast<double>(state.iterations());
    state.counters["worstFirstPaintMs"] = worst;
}
BENCHMARK(AdvancedPaneTierOpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace
}  // namespace lumenvale
