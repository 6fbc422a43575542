// The settings window's root view with the application's own panes, drawn offscreen on the GUI thread with the
// production executor (the general and advanced panes over scripted permissions and a scripted live session):
// - FirstShowToFirstPaint: building the view and showing it until it has painted once; "showToPaintMs" is show()
//   to that paint. Goal: under 200 ms.
// - SwitchToEachSection: a sidebar selection of each section in turn, from the click until the header and the new
//   pane have painted; "worstSwitchMs" is the slowest of the nine. Goal: every switch under 200 ms.
// - AdvancedPaneTierOpenToFirstPaint: the advanced pane built with its developer tier open, from building it to its
//   first paint, over 30 runs; "firstPaintMs" is the mean and "worstFirstPaintMs" the slowest. Goal: under 100 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "App/AppState/AppSettings.hpp"
#include "App/AppState/VocabularyPreferences.hpp"
#include "App/Services/QtMainExecutor.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerPreheater.hpp"
#include "App/AppState/PermissionsManager.hpp"
#include "App/Services/QtTimerService.hpp"
#include "App/Settings/SettingsSection.hpp"
#include "App/Settings/Views/AdvancedPane.hpp"
#include "App/Settings/Views/GeneralPane.hpp"
#include "App/Settings/Views/SettingsContentSwitch.hpp"
#include "App/Settings/Views/SettingsPaneTable.hpp"
#include "App/Settings/Views/SettingsView.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Core/Runtime/NotificationCenter.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Tests/App/Services/FakeWorkspaceOpener.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/AppState/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/AppState/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/AppState/FakeSystemAudioPermissionProber.hpp"
#include "Tests/App/AppState/FakeSystemSettingsOpener.hpp"
#include "Tests/App/Settings/AdvancedPaneTestRig.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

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

class SettingsWindowBenchPreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

// The panes read the shared settings and the recordings under the data folder: give them a store of defaults and
// an empty data folder of the bench's own, once per process.
void settingsWindowBenchSharedState() {
    static TemporaryFolder data;
    static InMemoryDefaultsStore defaults;
    static FakeWindowSystem windows;
    static FakeLoginItemService loginItem;
    static SettingsWindowBenchPreheater preheater;
    static const bool made = [] {
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        AppSettings::createShared({defaults, windows, loginItem, preheater,
                                   [](std::string_view, const nlohmann::json&, bool, std::source_location) {}});
        VocabularyPreferences::createShared(defaults);
        return true;
    }();
    (void)made;
}

bool runUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done() && Clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The general and advanced panes' session-side collaborators, scripted.
struct SettingsWindowBenchSession {
    InMemoryDefaultsStore defaults;
    FakeSpeechRecognitionAuthorization speech;
    FakeMicrophoneAuthorization microphone;
    FakeSystemAudioPermissionProber prober;
    FakeSystemSettingsOpener opener;
    PermissionsManager permissions{{defaults, QtMainExecutor::shared(), speech, microphone, prober, opener}};
    testing::AdvancedPaneTestRig advanced;

    SettingsPaneTable panes(WindowSystem& windows) {
        SettingsPaneTable table = standardSettingsPanes();
        table["general"] = [this, &windows] {
            return static_cast<QWidget*>(new GeneralPane(AppSettings::shared(),
                                                         {
                                                             .permissions = permissions,
                                                             .windowSystem = windows,
                                                             .timers = QtTimerService::shared(),
                                                             .clock = SystemClock::shared(),
                                                             .mainExecutor = QtMainExecutor::shared(),
                                                             .isListening = [] { return false; },
                                                             .runtimeEvent = {},
                                                         }));
        };
        table["advanced"] = [this] {
            return static_cast<QWidget*>(
                new AdvancedPane(advanced.environment(AppSettings::shared(), QtMainExecutor::shared()),
                                 DiagnosticsStorageSettingsSection::sharedEnvironment()));
        };
        return table;
    }
};

struct Window {
    FakeWindowSystem windows;
    LumenvaleWindowPresenter presenter{{windows, [] { return false; }, {}}};
    SettingsWindowBenchSession session;
    std::unique_ptr<SettingsView> view;

    Window() {
        application();
        settingsWindowBenchSharedState();
        view = std::make_unique<SettingsView>(SettingsView::Environment{
            QtMainExecutor::shared(), NotificationCenter::shared(), presenter, session.panes(windows)});
        view->resize(SettingsView::fixedWidth, SettingsView::minimumContentHeight);
    }
    ~Window() {
        view.reset();
        QApplication::processEvents();
    }
};

void FirstShowToFirstPaint(benchmark::State& state) {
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
    Window window;
    // The table ends with "about": starting there, every iteration switches nine times.
    window.view->select("about");
    window.view->show();
    PaintCounter first(*window.view);
    runUntil([&] { return first.paints > 0; });
    double worst = 0;
    for (auto _ : state) {
        for (const SettingsSection& section : kSections()) {
            PaintCounter header(*window.view->header());
            const auto started = Clock::now();
            window.view->select(section.id);
            // A section without a pane leaves the area empty: only the header and the sidebar change.
            std::unique_ptr<PaintCounter> pane;
            if (QWidget* built = window.view->content()->pane()) pane = std::make_unique<PaintCounter>(*built);
            if (!runUntil([&] { return header.paints > 0 && (!pane || pane->paints > 0); })) {
                state.SkipWithError("a switch never painted");
                return;
            }
            worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        }
    }
    state.counters["worstSwitchMs"] = worst;
}
BENCHMARK(SwitchToEachSection)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void AdvancedPaneTierOpenToFirstPaint(benchmark::State& state) {
    application();
    settingsWindowBenchSharedState();
    TemporaryFolder base;
    testing::AdvancedPaneTestRig rig;
    testing::FakeWorkspaceOpener opener;
    NotificationCenter notifications;
    Executor& main = QtMainExecutor::shared();
    double total = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        auto pane = std::make_unique<AdvancedPane>(
            rig.environment(AppSettings::shared(), main),
            DiagnosticsStorageSettingsSection::Environment{
                main, ThreadPool::shared(), notifications, opener, rig.pasteboard, base.path(), [] {},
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
