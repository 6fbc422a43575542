#pragma once
#include <functional>

#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// What a click on the application's icon does: hide a shown subtitle window, show a hidden one, and with
// "dockClickTogglesRecord" also stop or start listening. Linux has no Dock: a click on the status icon, a second
// start of the program and the toggle-window shortcut come here. Without a status icon the subtitle window is never
// hidden while no other window shows (nothing could bring it back): it is brought forward. Main executor only.
namespace LumenvaleLauncherReopenHandler {

struct Environment {
    WindowSystem& windowSystem;
    Executor& mainExecutor;
    std::function<bool()> launcherClickTogglesRecord;
    std::function<bool()> keepOnTop;
    std::function<void(const LiveSessionControlTrigger&)> startListening;
    std::function<void(const LiveSessionControlTrigger&)> stopListening;
    // Whether the status icon is shown in a tray, from which a hidden window comes back.
    std::function<bool()> hasStatusIcon;
};

// True when there is no subtitle window and the caller's default applies; false when handled here. The start or
// stop runs as a later task on the main executor.
bool handleReopen(WindowSystem::Window* subtitleWindow, const Environment& environment);

}  // namespace LumenvaleLauncherReopenHandler

}  // namespace lumenvale
