/*
 * Connects the performance sampler and the idle-memory sentinel to this process's clock,
 * statistics and executors. The two differ in their timers: the sampler's fire on a separate
 * thread, while the sentinel's belong to the GUI thread. For its alarms the sentinel calls back
 * into windowEntries(), which turns the host windows into plain diagnostic fields.
 */
#include "App/Launch/QtProcessMonitors.hpp"

#include <QApplication>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Platform/System/LinuxProcessStatistics.hpp"

namespace lumenvale::QtProcessMonitors {
namespace {

// Runs a timer's work on the timer thread itself: the sampler's handlers only post onto its queue.
class QtProcessMonitorsTimerThread final : public Executor {
public:
    void post(std::function<void()> work) override { work(); }
    bool isCurrent() const override { return false; }
};

// Both objects are created on first use and shared by later samplers. The executor is declared
// first because the timer service is constructed with it; statics are destroyed in reverse order,
// so the executor also outlasts the service.
TimerService& qtProcessMonitorsSamplerTimers() {
    static QtProcessMonitorsTimerThread inlineExecutor;
    static ThreadTimerService timers(inlineExecutor);
    return timers;
}

}  // namespace

std::unique_ptr<PerfSampler> makePerfSampler() {
    return std::make_unique<PerfSampler>(PerfSampler::Environment{
        .mainExecutor = QtMainExecutor::shared(),
        .timers = qtProcessMonitorsSamplerTimers(),
        .clock = SystemClock::shared(),
        .process = LinuxProcessStatistics::shared(),
    });
}

std::unique_ptr<ProcessIdleMemorySentinel> makeIdleMemorySentinel(QtWindowSystem& windows,
                                                                  RuntimeEventSink runtimeEvent) {
    // The window list is a callback, so an alarm describes the windows as they are when it asks,
    // not as they were at creation.
    return std::make_unique<ProcessIdleMemorySentinel>(ProcessIdleMemorySentinel::Environment{
        .mainExecutor = QtMainExecutor::shared(),
        .timers = QtTimerService::shared(),
        .clock = SystemClock::shared(),
        .process = LinuxProcessStatistics::shared(),
        .windows = [&windows] { return windowEntries(windows); },
        .runtimeEvent = std::move(runtimeEvent),
        .diagnosticsDirectory = LumenvalePaths::appSupportBase() / "Diagnostics",
    });
}

std::vector<DiagnosticsFieldMap> windowEntries(const QtWindowSystem& windows) {
    std::vector<DiagnosticsFieldMap> entries;
    // Null while another program has the focus; then no entry matches and both focus flags are
    // false throughout the list.
    const QWidget* active = QApplication::activeWindow();
    for (const auto* window : windows.hostWindows()) {
        const QRect frame = window->frameGeometry();
        // X11 has no separate main window: the active window is both key and main.
        const bool isActive = window == active;
        // For example, an active window that stays on top yields true for isKeyWindow and
        // isMainWindow, and level 3; an ordinary inactive one yields false twice and level 0.
        entries.push_back({
            {"title", window->windowTitle().toStdString()},
            {"isVisible", window->isVisible()},
            {"isKeyWindow", isActive},
            {"isMainWindow", isActive},
            {"isMiniaturized", window->isMinimized()},
            {"level", window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 3 : 0},
            {"frame",
             DiagnosticsFieldMap{{"x", static_cast<double>(frame.x())},
                                 {"y", static_cast<double>(frame.y())},
                                 {"width", static_cast<double>(frame.width())},
                                 {"height", static_cast<double>(frame.height())}}},
        });
    }
    return entries;
}

}  // namespace lumenvale::QtProcessMonitors
