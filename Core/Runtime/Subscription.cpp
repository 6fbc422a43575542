#include "Core/Runtime/Events/Subscription.hpp"

#include <utility>

namespace lumenvale {

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        link_ = std::move(other.link_);
    }
    return *this;
}

void Subscription::reset() noexcept {
    // The link goes only after it disconnected, so a slot it owns is not destroyed while being disconnected.
    if (std::shared_ptr<Link> link = std::exchange(link_, nullptr)) link->disconnect();
}

}  // namespace lumenvale
