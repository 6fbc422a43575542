/*
 * Resumes coroutines on their task's executor and records per thread which task is running, which
 * the cancellation checks read.
 */
#include "Core/Runtime/Tasks/TaskContext.hpp"

#include "Core/Runtime/Tasks/CancellationError.hpp"

namespace lumenvale {

namespace {
thread_local TaskContext* currentContext = nullptr;
}

void TaskContext::scheduleResume(std::coroutine_handle<> handle) {
    // self keeps the context alive through afterResume(), even when this resume ends the task.
    executor_.post([self = shared_from_this(), handle] {
        TaskContext* const previous = currentContext;
        currentContext = self.get();
        handle.resume();
        // Restores instead of clearing, so a nested resume leaves the outer task current.
        currentContext = previous;
        self->afterResume();
    });
}

TaskContext* TaskContext::current() { return currentContext; }

bool isCancelled() {
    TaskContext* context = TaskContext::current();
    return context && context->cancellation().isCancelled();
}

void checkCancellation() {
    if (isCancelled()) throw CancellationError();
}

}  // namespace lumenvale
