#include "Core/Runtime/NotificationCenter.hpp"

namespace lumenvale {

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer) {
    std::lock_guard lock(mutex_);
    Channel& channel = channels_[name];
    const Token token = nextToken_++;
    tokens_.emplace(token, std::make_pair(&channel, channel.connect(std::move(observer))));
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    const auto it = tokens_.find(token);
    if (it == tokens_.end()) return;
    it->second.first->disconnect(it->second.second);
    tokens_.erase(it);
}

void NotificationCenter::post(const std::string& name, const std::any& payload) const {
    const Channel* channel = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = channels_.find(name);
        if (it == channels_.end()) return;
        channel = &it->second;
    }
    channel->send(payload);
}

}  // namespace lumenvale
