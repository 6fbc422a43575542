/*
 * Slows a stream of texts to a steady pace. The first queued text spawns a task that sleeps
 * through the window, and texts arriving meanwhile only overwrite the waiting one. When the sleep
 * ends, flush takes what is waiting, while emitNow and discard go through endWindow to finish
 * sooner. All of them share the text, its timestamp, the task handle and a generation number under
 * one lock.
 */
#include "App/Speech/AnalyzerPartialCoalescer.hpp"

#include <utility>

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"

namespace lumenvale {

AnalyzerPartialCoalescer::AnalyzerPartialCoalescer(Environment environment) : environment_(std::move(environment)) {}

bool AnalyzerPartialCoalescer::queue(std::string text, double timestamp) {
    std::lock_guard lock(partialLock_);
    const bool replaced = pendingText_.has_value();
    pendingText_ = std::move(text);
    pendingTimestamp_ = timestamp;
    // With a window of 0.5 s, texts queued at 0, 0.2 and 0.4 s start one task. The third goes out
    // at about 0.5 s, and the calls answer false, true, true. An empty text counts as waiting too.
    if (!emitTask_) {
        emitTask_ = spawn(environment_.tasks, flushAfterWindow(environment_.lifetime, this, environment_.timers,
                                                               environment_.windowSeconds, coalesceGeneration_));
    }
    return replaced;
}

bool AnalyzerPartialCoalescer::hasPending() const {
    std::lock_guard lock(partialLock_);
    return pendingText_.has_value();
}

Task<void> AnalyzerPartialCoalescer::flushAfterWindow(std::weak_ptr<const void> lifetime,
                                                      AnalyzerPartialCoalescer* self, TimerService& timers,
                                                      double windowSeconds, std::uint64_t generation) {
    try {
        co_await sleepFor(timers, windowSeconds);
    } catch (const CancellationError&) {
        co_return;  // discarded
    }
    if (auto owner = lifetime.lock()) self->flush(generation);
}

void AnalyzerPartialCoalescer::flush(std::uint64_t generation) {
    std::optional<std::string> text;
    double timestamp = 0;
    {
        std::lock_guard lock(partialLock_);
        // A task that woke just as endWindow ran carries the old number. Without this test it
        // could take the text of the next window and clear that window's handle.
        if (generation != coalesceGeneration_) return;
        text = std::exchange(pendingText_, std::nullopt);
        timestamp = std::exchange(pendingTimestamp_, 0);
        emitTask_.reset();
    }
    if (text) environment_.emit(std::move(*text), timestamp);
}

std::optional<AnalyzerPartialCoalescer::Pending> AnalyzerPartialCoalescer::endWindow() {
    std::optional<Pending> pending;
    std::optional<TaskHandle<void>> emitTask;
    {
        std::lock_guard lock(partialLock_);
        ++coalesceGeneration_;
        if (auto text = std::exchange(pendingText_, std::nullopt))
            pending = Pending{std::move(*text), pendingTimestamp_};
        pendingTimestamp_ = 0;
        emitTask = std::exchange(emitTask_, std::nullopt);
    }
    // Cancelled with the lock released, since the mutex is not recursive and the task's own path
    // ends in flush, which takes it.
    if (emitTask) emitTask->cancel();
    return pending;
}

void AnalyzerPartialCoalescer::discard() { endWindow(); }

void AnalyzerPartialCoalescer::emitNow() {
    if (auto pending = endWindow()) environment_.emit(std::move(pending->text), pending->timestamp);
}

}  // namespace lumenvale
