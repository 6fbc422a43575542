#pragma once
#include <exception>

namespace lumenvale {

// Ends a task that was cancelled while it slept or awaited (or that called checkCancellation()).
struct CancellationError : std::exception {
    const char* what() const noexcept override { return "task cancelled"; }
};

// Whether a caught failure is a cancellation.
inline bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace lumenvale
