#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Holds partial texts back so that at most one per window is emitted: the newest text queued in a window wins,
// with its own timestamp. The window starts with the first text queued after an emission and is never restarted,
// so a text waits at most one window. Owns the partial lock; emits outside it. The window task holds the owner
// (`lifetime`, which owns this object) weakly and does nothing once the owner is gone.
class AnalyzerPartialCoalescer {
public:
    using Emit = std::function<void(std::string text, double timestamp)>;

    struct Environment {
        Executor& tasks;
        TimerService& timers;
        double windowSeconds = 0;
        std::weak_ptr<const void> lifetime;
        Emit emit;
    };

    explicit AnalyzerPartialCoalescer(Environment environment);

    // Answers whether a text was waiting, which the new one replaces.
    bool queue(std::string text, double timestamp);
    bool hasPending() const;
    // Drops the waiting text; a window already past its sleep then emits nothing.
    void discard();
    // Emits the waiting text at once, if there is one, and ends the window.
    void emitNow();

private:
    struct Pending {
        std::string text;
        double timestamp = 0;
    };

    static Task<void> flushAfterWindow(std::weak_ptr<const void> lifetime, AnalyzerPartialCoalescer* self,
                                       TimerService& timers, double windowSeconds, std::uint64_t generation);
    void flush(std::uint64_t generation);
    // Ends the running window early and takes the waiting text.
    std::optional<Pending> endWindow();

    Environment environment_;

    mutable std::mutex partialLock_;
    std::optional<std::string> pendingText_;
    double pendingTimestamp_ = 0;
    std::optional<TaskHandle<void>> emitTask_;
    std::uint64_t coalesceGeneration_ = 0;  // moves on whenever a waiting text is dropped or emitted early
};

}  // namespace lumenvale
