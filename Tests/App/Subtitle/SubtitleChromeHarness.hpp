#pragma once
#include "App/Subtitle/SubtitleChromeState.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Subtitle/FakeSubtitlePointer.hpp"

namespace lumenvale::testing {

// A chrome state on a manual main executor and virtual time, with its own notification center and pointer.
struct SubtitleChromeHarness {
    ManualExecutor main;
    VirtualClock clock;
    ManualTimerService timers{clock};
    NotificationCenter notifications;
    FakeSubtitlePointer pointer;
    SubtitleChromeState chrome{{main, timers, pointer, notifications}};
};

}  // namespace lumenvale::testing
