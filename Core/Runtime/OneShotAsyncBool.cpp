/*
 * Passes one boolean from resume() to value() in either order, keeping the result or the waiting
 * continuation under the mutex.
 */
#include "Core/Runtime/Tasks/OneShotAsyncBool.hpp"

#include <utility>

#include "Core/Runtime/Tasks/AwaitCompletion.hpp"

namespace lumenvale {

void OneShotAsyncBool::resume(bool value) {
    std::function<void(bool)> continuation;
    {
        std::lock_guard lock(mutex_);
        if (result_) return;
        result_ = value;
        continuation = std::exchange(continuation_, nullptr);
    }
    // Called after unlocking, so the continuation can use this object again.
    if (continuation) continuation(value);
}

Task<bool> OneShotAsyncBool::value() {
    return awaitCompletion<bool>([this](std::function<void(bool)> deliver) {
        std::optional<bool> ready;
        {
            std::lock_guard lock(mutex_);
            if (result_) {
                ready = result_;
            } else {
                // Stored under the same lock as the check, so no resume() can slip between them
                // unnoticed.
                continuation_ = std::move(deliver);
            }
        }
        if (ready) deliver(*ready);
    });
}

}  // namespace lumenvale
