#pragma once
#include <source_location>
#include <thread>

#include "Core/Runtime/Executors/Executor.hpp"

namespace lumenvale {

// Catches a call into an object that lives on one executor (or one thread) from anywhere else: check() aborts
// with the caller's name and place. Active in debug builds and in builds with sanitizers (LUMENVALE_THREAD_CHECKS);
// elsewhere check() compiles to nothing.
class SequenceChecker {
public:
#if !defined(NDEBUG) || defined(LUMENVALE_THREAD_CHECKS)
    static constexpr bool enabled = true;
#else
    static constexpr bool enabled = false;
#endif

    // Calls must come from work `executor` runs (ManualExecutor: its own thread, or work it runs).
    explicit SequenceChecker(const Executor& executor) : executor_(&executor) {}
    // For an object that has no executor of its own: calls must come from the thread that constructs it.
    SequenceChecker() = default;

    void check(std::source_location where = std::source_location::current()) const {
        if constexpr (enabled) {
            if (!isCurrent()) fail(where);
        }
    }

private:
    bool isCurrent() const {
        return executor_ != nullptr ? executor_->isCurrent() : std::this_thread::get_id() == thread_;
    }
    [[noreturn]] static void fail(const std::source_location& where);

    const Executor* executor_ = nullptr;
    std::thread::id thread_ = std::this_thread::get_id();
};

}  // namespace lumenvale
