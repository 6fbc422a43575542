/*
 * Keeps one signal per notification name, created when its first observer is added, and holds the
 * mutex only to find it in the map, not while connecting or sending.
 */
#include "Core/Runtime/Events/NotificationCenter.hpp"

#include <utility>

namespace lumenvale {

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Channel& NotificationCenter::channel(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The reference stays valid after unlocking because std::map does not move its elements when
    // others are inserted.
    return channels_[name];
}

Subscription NotificationCenter::addObserver(const std::string& name, Observer observer) {
    return channel(name).connect(std::move(observer));
}

Subscription NotificationCenter::addObserver(const std::string& name, Executor& executor, Observer observer) {
    return channel(name).connect(executor, std::move(observer));
}

void NotificationCenter::post(const std::string& name, const std::any& payload) const {
    const Channel* channel = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = channels_.find(name);
        // Posting a name that was never observed does nothing and creates no channel.
        if (it == channels_.end()) return;
        channel = &it->second;
    }
    channel->send(payload);
}

}  // namespace lumenvale
