#pragma once
#include <exception>
#include <utility>
#include <variant>

namespace lumenvale::detail {

// How a task ended: its value or the exception that ended it.
template <class T>
class TaskResult {
public:
    void setValue(T value) { state_.template emplace<1>(std::move(value)); }
    void setException(std::exception_ptr failure) { state_.template emplace<2>(std::move(failure)); }
    // Moves the value out, or rethrows.
    T take() {
        if (state_.index() == 2) std::rethrow_exception(std::get<2>(state_));
        return std::move(std::get<1>(state_));
    }
    // Copies the value, or rethrows.
    T get() const {
        if (state_.index() == 2) std::rethrow_exception(std::get<2>(state_));
        return std::get<1>(state_);
    }

private:
    std::variant<std::monostate, T, std::exception_ptr> state_;
};

template <>
class TaskResult<void> {
public:
    void setValue() {}
    void setException(std::exception_ptr failure) { failure_ = std::move(failure); }
    void take() { get(); }
    void get() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::exception_ptr failure_;
};

// Runs `work` and keeps what it returned or threw.
template <class T, class F>
void captureResult(TaskResult<T>& result, F& work) {
    try {
        if constexpr (std::is_void_v<T>) {
            work();
            result.setValue();
        } else {
            result.setValue(work());
        }
    } catch (...) {
        result.setException(std::current_exception());
    }
}

}  // namespace lumenvale::detail
