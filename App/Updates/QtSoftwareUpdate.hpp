#pragma once
#include "App/Desktop/DesktopOpener.hpp"
#include "App/Updates/SoftwareUpdateController.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

namespace QtSoftwareUpdate {

// Builds the process's SoftwareUpdateController with its production collaborators: the build's feed address,
// libcurl with the system's certificates on `worker`, the Qt feed parser and the update dialog, whose release notes
// open through `opener`. Start-up calls it once, on the GUI thread; every service must live as long as the process.
SoftwareUpdateController& createSharedController(Executor& mainExecutor, Executor& worker, TimerService& timers,
                                                 DesktopOpener& opener);

}  // namespace QtSoftwareUpdate

}  // namespace lumenvale
