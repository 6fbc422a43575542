#pragma once
#include <functional>

#include "Core/Runtime/Executors/TimerHandle.hpp"

namespace lumenvale {

// One-shot and repeating timers. Where the work runs is the implementation's to say (ManualTimerService: inside
// advance(); ThreadTimerService: on its executor; the GUI timer service: on the GUI thread). Destroying a service
// cancels its timers.
class TimerService {
public:
    virtual ~TimerService() = default;
    // Runs work once, `seconds` from now (at once, on the next opportunity, when seconds <= 0).
    virtual TimerHandle after(double seconds, std::function<void()> work) = 0;
    // Runs work every `seconds` (which must be positive), the first time `seconds` from now.
    virtual TimerHandle every(double seconds, std::function<void()> work) = 0;
};

}  // namespace lumenvale
