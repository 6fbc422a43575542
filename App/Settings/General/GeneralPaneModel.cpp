/*
 * Keeps permission states fresh while the settings window is visible and settles an undecided
 * system-audio permission by an occasional probe. appear() refreshes at once, tries a probe, then
 * starts a fast refresh timer and a slow probe timer; both ticks do nothing unless the window is
 * visible. Timer callbacks and the resumed probe hold a liveness token, so they stop short once
 * the model is gone.
 */
#include "App/Settings/General/GeneralPaneModel.hpp"

#include <nlohmann/json.hpp>

#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {

GeneralPaneModel::GeneralPaneModel(Environment environment) : environment_(std::move(environment)) {}

// Invalidates the token first, so a callback or probe that resumes later finds no lock and leaves
// the members alone; only then are the timers cancelled.
GeneralPaneModel::~GeneralPaneModel() {
    liveness_.invalidate();
    disappear();
}

void GeneralPaneModel::appear() {
    environment_.permissions.refresh();
    deepProbeIfIdle("appear");

    // Cancels the pair left by an earlier appear(), so calling it twice in a row does not double
    // the ticks.
    disappear();
    refreshTimer_ = environment_.timers.every(refreshInterval, [this, alive = liveness_.token()] {
        const WeakToken::Lock lock = alive.lock();
        if (lock && settingsWindowIsVisible()) environment_.permissions.refresh();
    });
    probeTimer_ = environment_.timers.every(probeInterval, [this, alive = liveness_.token()] {
        const WeakToken::Lock lock = alive.lock();
        if (lock && settingsWindowIsVisible()) deepProbeIfIdle("unknownStatusTimer");
    });
}

void GeneralPaneModel::disappear() {
    refreshTimer_.cancel();
    probeTimer_.cancel();
}

void GeneralPaneModel::deepProbeIfIdle(const std::string& reason) {
    if (environment_.isListening()) return;
    if (environment_.permissions.systemAudio.get() != PermissionStatus::unknown) return;
    if (deepProbeInFlight_) return;
    const double now = environment_.clock.wallNow();
    // A clock moved back gives a negative interval, which refuses as well.
    if (lastDeepProbeAt_ && now - *lastDeepProbeAt_ < probeInterval) return;

    // Both marks are set before the task is spawned, so a second call is refused at once. Spacing
    // counts from the start, not the end: after a probe at 1000 s, a call at 1299 s is refused and
    // one at 1300 s may probe.
    deepProbeInFlight_ = true;
    lastDeepProbeAt_ = now;
    spawn(environment_.mainExecutor, [this, alive = liveness_.token(), reason]() -> Task<> {
        co_await environment_.permissions.deepProbeSystemAudio(probeTimeout);
        // The model may have been destroyed during the wait, so no member is touched before the
        // lock holds.
        const WeakToken::Lock lock = alive.lock();
        if (!lock) co_return;
        deepProbeInFlight_ = false;
        // The status is read again after the probe, so the event carries its outcome.
        const nlohmann::json fields = {
            {"reason", reason},
            {"status", std::string(toString(environment_.permissions.systemAudio.get()))},
        };
        if (environment_.runtimeEvent) {
            environment_.runtimeEvent(probeEventName, fields, false, std::source_location::current());
        }
    });
}

bool GeneralPaneModel::settingsWindowIsVisible() const {
    for (WindowSystem::Window* window : environment_.windowSystem.windows()) {
        if (window->title() == settingsWindowTitle) return window->isVisible();
    }
    return false;
}

std::string GeneralPaneModel::audioInactivityAutoStopValueText(std::int64_t minutes) {
    if (minutes < 1) return localized("不自动结束");
    // "%lld 分钟": the number, a blank, then the unit.
    std::string text = localized("%lld 分钟");
    // Only the number is put in here; the unit and its place come from the localised text, so 15
    // gives "15 分钟". A text without the placeholder is returned unchanged.
    const std::string number = std::to_string(minutes);
    if (const auto at = text.find("%lld"); at != std::string::npos) text.replace(at, 4, number);
    return text;
}

}  // namespace lumenvale
