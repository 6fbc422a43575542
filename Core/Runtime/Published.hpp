#pragma once
#include <functional>
#include <utility>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

// A value that announces changes the way a published property does: synchronous subscribers get the new value
// before it is stored, so during the call get() still answers the old one. Every set() announces, equal value or
// not. Subscribing does not deliver the current value. A subscriber that names an executor gets a copy of each
// announced value posted there, by which time it is stored.
//
// Everyone may read and subscribe; only `Owner` can set(). Not thread-safe: owned and used on one executor
// (usually the main one); subscriptions with an executor are how other threads follow it.
template <class T, class Owner>
class Published {
public:
    using Observer = std::function<void(const T&)>;

    explicit Published(T initial = T{}) : value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    Subscription subscribe(Observer observer) const { return willSet_.connect(std::move(observer)); }
    Subscription subscribe(Executor& executor, Observer observer) const {
        return willSet_.connect(executor, std::move(observer));
    }

private:
    friend Owner;

    void set(T value) {
        willSet_.send(value);
        value_ = std::move(value);
    }

    T value_;
    mutable Signal<T> willSet_;
};

}  // namespace lumenvale
