#pragma once
#include <any>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

// Named notifications with an optional payload (std::any; observers std::any_cast it to the type the poster
// documents). post() calls the observers in the order they were added: synchronously on the posting thread, or
// posted to the executor an observer named. Each observer stays until its Subscription goes. Thread-safe; see
// Signal for what an observer may do while it is called.
class NotificationCenter {
public:
    using Observer = std::function<void(const std::any& payload)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide center; tests build their own.
    static NotificationCenter& shared();

    Subscription addObserver(const std::string& name, Observer observer);
    // `executor` must outlive the subscription.
    Subscription addObserver(const std::string& name, Executor& executor, Observer observer);
    void post(const std::string& name, const std::any& payload = {}) const;

private:
    using Channel = Signal<std::any>;

    Channel& channel(const std::string& name);

    mutable std::mutex mutex_;
    // Channels are never erased, so a post can use one after letting go of the lock.
    std::map<std::string, Channel, std::less<>> channels_;
};

}  // namespace lumenvale
