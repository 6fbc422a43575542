#pragma once
#include "App/Updates/SoftwareUpdateController.hpp"
#include "Core/Runtime/Executor.hpp"
#include "Core/Runtime/TimerService.hpp"

namespace lumenvale {

namespace QtSoftwareUpdate {

// Builds the process's SoftwareUpdateController with its production collaborators: the build's feed address,
// libcurl with the system's certificates on the shared worker pool, the Qt feed parser and the update dialog.
// Start-up calls it once, on the GUI thread; both services must live as long as the process.
SoftwareUpdateController& createSharedController(Executor& mainExecutor, TimerService& timers);

}  // namespace QtSoftwareUpdate

}  // namespace lumenvale
