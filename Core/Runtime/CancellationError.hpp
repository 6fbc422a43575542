#pragma once
#include <exception>

namespace lumenvale {

// Ends a task that was cancelled while it slept or awaited (or that called checkCancellation()).
struct CancellationError : std::exception {
    const char* what() const noexcept override { return "task cancelled"; }
};

}  // namespace lumenvale
