#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "Core/Runtime/Signal.hpp"

namespace lumenvale {

// Named notifications with an optional payload (std::any; observers std::any_cast it to the type the poster
// documents). post() calls the observers synchronously on the posting thread, in the order they were added.
// Thread-safe; an observer may remove itself or others from inside its call (see Signal for the exact rule).
class NotificationCenter {
public:
    using Observer = std::function<void(const std::any& payload)>;
    using Token = std::uint64_t;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide center; tests build their own.
    static NotificationCenter& shared();

    Token addObserver(const std::string& name, Observer observer);
    // Unknown or already removed tokens are fine.
    void removeObserver(Token token);
    void post(const std::string& name, const std::any& payload = {}) const;

private:
    using Channel = Signal<std::any>;

    mutable std::mutex mutex_;
    // Channels are never erased, so a post can use one after letting go of the lock.
    std::map<std::string, Channel, std::less<>> channels_;
    std::unordered_map<Token, std::pair<Channel*, Channel::Connection>> tokens_;
    Token nextToken_ = 1;
};

}  // namespace lumenvale
