/*
 * Toggles the subtitle window: a visible one is closed, a hidden one is stacked, shown and brought
 * to the front. When the dock-click setting is on, listening stops or starts along with it. Only a
 * missing window returns true.
 */
#include "App/Launch/LumenvaleDockReopenHandler.hpp"

#include "App/Preferences/FloatingSubtitleWindowConfigurator.hpp"

namespace lumenvale {

bool LumenvaleDockReopenHandler::handleReopen(WindowSystem::Window* subtitleWindow, const Environment& environment) {
    if (subtitleWindow == nullptr) return true;
    const bool togglesRecord = environment.dockClickTogglesRecord();
    const bool keepOnTop = environment.keepOnTop();
    const LiveSessionControlTrigger& trigger = LiveSessionControlTrigger::dockReopen();
    if (subtitleWindow->isVisible()) {
        subtitleWindow->close();
        // The callback is copied because the task runs later, when the caller's environment may no
        // longer exist.
        if (togglesRecord) environment.mainExecutor.post([stop = environment.stopListening, &trigger] { stop(trigger); });
        return false;
    }
    FloatingSubtitleWindowConfigurator::applyStacking(*subtitleWindow, keepOnTop);
    subtitleWindow->makeKeyAndOrderFront();
    environment.windowSystem.activateIgnoringOtherApps();
    if (togglesRecord) environment.mainExecutor.post([start = environment.startListening, &trigger] { start(trigger); });
    return false;
}

}  // namespace lumenvale
