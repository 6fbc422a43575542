#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Timers as QTimers on the GUI thread; after() and every() may be called from any thread. A timer cancelled
// before its QTimer fires never runs, wherever cancel() was called. Destroying the service (on the GUI thread)
// cancels every timer it made.
class QtTimerService final : public TimerService {
public:
    QtTimerService();
    ~QtTimerService() override;
    QtTimerService(const QtTimerService&) = delete;
    QtTimerService& operator=(const QtTimerService&) = delete;

    // The process's GUI timers.
    static QtTimerService& shared();

    TimerHandle after(double seconds, std::function<void()> work) override;
    TimerHandle every(double seconds, std::function<void()> work) override;

private:
    struct Shared;
    TimerHandle schedule(double seconds, bool repeating, std::function<void()> work);

    std::shared_ptr<Shared> shared_;
};

}  // namespace lumenvale
