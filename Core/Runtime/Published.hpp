#pragma once
#include <functional>
#include <utility>

#include "Core/Runtime/Signal.hpp"

namespace lumenvale {

// A value that announces changes the way a published property does: subscribers get the new value before it is
// stored, so during the call get() still answers the old one. Every set() announces, equal value or not.
// Unlike a Combine sink, subscribing does not deliver the current value. Not thread-safe: owned and used on one
// executor (usually the main one).
template <class T>
class Published {
public:
    using Connection = typename Signal<T>::Connection;

    explicit Published(T initial = T{}) : value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    void set(T value) {
        willSet_.send(value);
        value_ = std::move(value);
    }
    Connection subscribe(std::function<void(const T&)> observer) { return willSet_.connect(std::move(observer)); }
    void unsubscribe(Connection connection) { willSet_.disconnect(connection); }

private:
    T value_;
    Signal<T> willSet_;
};

}  // namespace lumenvale
