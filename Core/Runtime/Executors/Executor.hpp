#pragma once
#include <functional>

namespace lumenvale {

// Where work runs. Implementations: ManualExecutor (tests), SerialQueue, ThreadPool, and the GUI thread's
// executor in App/. Tasks spawned on an executor resume only through post(), so an executor must outlive every
// task and timer that may still post to it.
class Executor {
public:
    virtual ~Executor() = default;
    // Thread-safe. Work runs later, never inside post().
    virtual void post(std::function<void()> work) = 0;
    // True when called from work this executor runs (for a single-threaded executor: its own thread).
    virtual bool isCurrent() const = 0;
};

}  // namespace lumenvale
