/*
 * Keeps the chrome visible while the pointer, an open menu or the keyboard holds it, and hides it
 * after a delay otherwise. Hover events, menu notifications and keyboard focus all end in show or
 * scheduleHide, which share hideToken_ to cancel hides that are out of date. The two holds,
 * menuTracking_ and keyboardHolding_, block hiding altogether. Timer callbacks lock a token of
 * alive_ first, so one that falls due after the state is gone does nothing.
 */
#include "App/Subtitle/SubtitleChromeState.hpp"

#include <memory>
#include <stdexcept>

#include "App/Session/AppNotificationNames.hpp"

namespace lumenvale {

namespace {
std::unique_ptr<SubtitleChromeState>& sharedSubtitleChromeStateInstance() {
    static std::unique_ptr<SubtitleChromeState> instance;
    return instance;
}
}  // namespace

SubtitleChromeState::SubtitleChromeState(Environment environment)
    : environment_(environment), sequence_(environment.mainExecutor) {
    // Both observers capture this; with copying deleted, the object stays at the address they
    // hold.
    subscriptions_.push_back(environment_.notifications.addObserver(std::string(menuDidBeginTracking),
                                                                    [this](const std::any&) { menuBegan(); }));
    subscriptions_.push_back(environment_.notifications.addObserver(std::string(menuDidEndTracking),
                                                                    [this](const std::any&) { menuEnded(); }));
}

SubtitleChromeState& SubtitleChromeState::shared() {
    auto& instance = sharedSubtitleChromeStateInstance();
    if (!instance) throw std::logic_error("SubtitleChromeState::createShared has not run");
    return *instance;
}

SubtitleChromeState& SubtitleChromeState::createShared(Environment environment) {
    auto& instance = sharedSubtitleChromeStateInstance();
    instance = std::make_unique<SubtitleChromeState>(environment);
    return *instance;
}

void SubtitleChromeState::show() {
    sequence_.check();
    // Taken even when the chrome is already shown. If the pointer leaves at 0 s and returns at
    // 0.10 s, the hide due at 0.16 s finds a newer token and gives up.
    ++hideToken_;
    if (!isPresented.get()) isPresented.set(true);
    watchPresence();
}

void SubtitleChromeState::watchPresence() {
    // At most one check is pending, and further shows do not postpone it: it falls due 0.85 s
    // after the show that started it.
    if (watching_) return;
    watching_ = true;
    const WeakToken alive = alive_.token();
    environment_.timers.after(presenceCheckInterval, [this, alive] {
        const WeakToken::Lock lock = alive.lock();
        if (!lock) return;
        // Cleared before the check, because checkPresence may call watchPresence, which returns at
        // once while the flag is set.
        watching_ = false;
        checkPresence();
    });
}

void SubtitleChromeState::checkPresence() {
    // A hold ends the checks without starting another; menuEnded and setKeyboardHolding look at
    // the pointer again when the hold is released.
    if (!isPresented.get() || menuTracking_ || keyboardHolding_) return;
    // Only the real pointer can tell: without a subtitle window the hover events are all there is.
    const std::optional<bool> inside = environment_.pointer.isInsideSubtitleWindow();
    if (!inside) return;
    if (*inside) {
        // An enter with no leave since vouches for the pointer until a leave or a move of the window says otherwise:
        // a pointer resting over the window wakes nobody. Without one (over a popup of ours, say) it is looked at
        // again.
        if (!bodyHovering_) watchPresence();
    } else {
        // The real position overrides a hover whose leave has not arrived. Left true, the flag
        // would stop the repeated checks after a later show.
        bodyHovering_ = false;
        scheduleHide(hideDelay);
    }
}

void SubtitleChromeState::setBodyHovering(bool hovering) {
    sequence_.check();
    bodyHovering_ = hovering;
    if (hovering) {
        show();
    } else {
        scheduleHide(hideDelay);
    }
}

void SubtitleChromeState::refreshPresence() {
    if (isPointerInside()) {
        show();
    } else {
        scheduleHide(hideDelay);
    }
}

void SubtitleChromeState::scheduleHide(double delay) {
    sequence_.check();
    if (menuTracking_ || keyboardHolding_) return;
    const std::uint64_t token = ++hideToken_;
    const WeakToken alive = alive_.token();
    environment_.timers.after(delay, [this, alive, token] {
        const WeakToken::Lock lock = alive.lock();
        if (!lock) return;
        if (token != hideToken_ || menuTracking_ || keyboardHolding_ || !isPresented.get()) return;
        // Still inside when due: this hide is used up, so a presence check is started to look at
        // the pointer again.
        if (isPointerInside()) {
            watchPresence();
            return;
        }
        isPresented.set(false);
    });
}

bool SubtitleChromeState::isPointerInside() const {
    // The measured position wins over the last hover event, which decides only when there is no
    // subtitle window to measure against.
    return environment_.pointer.isInsideSubtitleWindow().value_or(bodyHovering_);
}

void SubtitleChromeState::setKeyboardHolding(bool holding) {
    sequence_.check();
    // A repeated value is ignored, so it neither cancels a pending hide nor schedules a new one.
    if (holding == keyboardHolding_) return;
    keyboardHolding_ = holding;
    if (holding) {
        show();
    } else if (!isPointerInside()) {
        scheduleHide(hideDelay);
    }
}

void SubtitleChromeState::menuBegan() {
    menuTracking_ = true;
    show();
}

void SubtitleChromeState::menuEnded() {
    menuTracking_ = false;
    if (!isPointerInside()) {
        scheduleHide(hideDelay);
    } else {
        // A check that fell due while the menu was open gave up, so watching has to be started
        // again for a pointer that is inside.
        watchPresence();
    }
}

}  // namespace lumenvale
