#pragma once
#include <functional>

#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale::testing {

// Real timers for the transcriber's short waits (the 55 ms partial window), while its 3 s drain limit waits on
// virtual time that never moves: however slow the machine, the drain runs until the analyser has finished
// everything it was given, and these tests check what that delivers.
class DrainLimitHeldTimers final : public TimerService {
public:
    explicit DrainLimitHeldTimers(Executor& executor) : real_(executor) {}

    TimerHandle after(double seconds, std::function<void()> work) override {
        if (seconds >= SpeechAnalyzerTranscriber::drainTimeoutSeconds) return held_.after(seconds, std::move(work));
        return real_.after(seconds, std::move(work));
    }
    TimerHandle every(double seconds, std::function<void()> work) override {
        return real_.every(seconds, std::move(work));
    }

private:
    ThreadTimerService real_;
    VirtualClock heldClock_;
    ManualTimerService held_{heldClock_};
};

}  // namespace lumenvale::testing
