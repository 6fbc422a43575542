#pragma once
#include <functional>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// Lets go of what only the next session or transcription needs (the loaded recogniser, the allocator's freed pages)
// once the program has stayed idle a while after the last one ended: a program left running all day keeps its
// idle size, and the next start pays the load, hidden behind its capture-first start. Each end pushes the release
// back; a release falling due while a live session runs is skipped, and that session's end arms it again.
class IdleResourceRelease {
public:
    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;  // fires on the main executor
        Executor& worker;      // where the release runs: freeing a model's worth blocks
        // Read on the main executor when the release falls due.
        std::function<bool()> isLiveSessionRunning;
        // On the worker.
        std::function<void()> release;
    };
    struct Options {
        double idleSeconds = 300;
    };

    IdleResourceRelease(Environment environment, Options options);
    IdleResourceRelease(const IdleResourceRelease&) = delete;
    IdleResourceRelease& operator=(const IdleResourceRelease&) = delete;
    ~IdleResourceRelease();

    // The process's release; createShared must have run first (start-up makes it).
    static IdleResourceRelease& shared();
    static IdleResourceRelease& createShared(Environment environment);

    // A session, refinement or transcription ended: the release falls due `idleSeconds` from now. Any thread.
    void workEnded();

    bool isArmed() const { return timer_.isActive(); }

private:
    void arm();
    void fire();

    Environment environment_;
    Options options_;
    SequenceChecker sequence_;
    TimerHandle timer_;
    // Last: posted work and the timer die with the release.
    WeakTokenOwner alive_;
};

}  // namespace lumenvale
