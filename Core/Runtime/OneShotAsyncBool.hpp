#pragma once
#include <functional>
#include <mutex>
#include <optional>

#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// Delivers exactly one boolean to one waiter: the first resume() wins, later ones are ignored. Thread-safe.
class OneShotAsyncBool {
public:
    void resume(bool value);
    // Suspends until the first resume(), or answers at once when it already happened.
    Task<bool> value();

private:
    std::mutex mutex_;
    std::optional<bool> result_;
    std::function<void(bool)> continuation_;
};

}  // namespace lumenvale
