#pragma once
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Suspends the running task for `seconds` on `timers`, which must outlive the sleep. Cancelling the task ends
// the sleep at once with CancellationError (and cancels the timer); a task already cancelled does not sleep.
// seconds <= 0 returns without suspending.
Task<> sleepFor(TimerService& timers, double seconds);

}  // namespace lumenvale
