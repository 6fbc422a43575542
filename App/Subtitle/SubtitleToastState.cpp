/*
 * Shows a toast by storing its content under a new identifier, announcing it, and arming a timer
 * that hides it.
 */
#include "App/Subtitle/SubtitleToastState.hpp"

namespace lumenvale {

void SubtitleToastState::trigger(const HudToastPayload& toast) {
    icon_ = toast.iconName;
    message_ = toast.message;
    const Uuid id = Uuid::random();
    triggerID_ = id;
    shown_ = true;
    changed_.send();
    // The lambda holds a plain this, so the token must be locked and tested before triggerID_ is
    // read.
    timers_.after(toast.duration, [this, alive = alive_.token(), id] {
        const WeakToken::Lock lock = alive.lock();
        if (!lock || triggerID_ != id) return;
        shown_ = false;
        changed_.send();
    });
}

SubtitleToastState::Size SubtitleToastState::size(const std::optional<std::string>& message) {
    return message ? Size{220, 136} : Size{144, 144};
}

}  // namespace lumenvale
