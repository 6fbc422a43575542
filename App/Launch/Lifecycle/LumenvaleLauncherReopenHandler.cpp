#include "App/Launch/Lifecycle/LumenvaleLauncherReopenHandler.hpp"

#include "App/Preferences/FloatingSubtitleWindowConfigurator.hpp"

namespace lumenvale {
namespace {

// A hidden subtitle window comes back through the status icon, or through another window still on screen.
bool canComeBack(const WindowSystem::Window& subtitleWindow,
                 const LumenvaleLauncherReopenHandler::Environment& environment) {
    if (environment.hasStatusIcon && environment.hasStatusIcon()) return true;
    for (const auto* window : environment.windowSystem.windows()) {
        if (window != &subtitleWindow && window->isVisible()) return true;
    }
    return false;
}

}  // namespace

bool LumenvaleLauncherReopenHandler::handleReopen(WindowSystem::Window* subtitleWindow,
                                                  const Environment& environment) {
    if (subtitleWindow == nullptr) return true;
    const bool togglesRecord = environment.launcherClickTogglesRecord();
    const bool keepOnTop = environment.keepOnTop();
    const LiveSessionControlTrigger& trigger = LiveSessionControlTrigger::launcherReopen();
    const bool shown = subtitleWindow->isVisible();
    if (shown && canComeBack(*subtitleWindow, environment)) {
        subtitleWindow->close();
        if (togglesRecord) environment.mainExecutor.post([stop = environment.stopListening, &trigger] { stop(trigger); });
        return false;
    }
    FloatingSubtitleWindowConfigurator::applyStacking(*subtitleWindow, keepOnTop);
    subtitleWindow->makeKeyAndOrderFront();
    environment.windowSystem.activateIgnoringOtherApps();
    // Kept on screen rather than hidden: only brought forward, the session left as it is.
    if (togglesRecord && !shown) {
        environment.mainExecutor.post([start = environment.startListening, &trigger] { start(trigger); });
    }
    return false;
}

}  // namespace lumenvale
