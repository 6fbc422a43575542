/*
 * Keeps a window's buttons in place and shows or hides them as last requested. configure records
 * the request and passes it to applyVisibility unless it repeats the one applied; attach replays
 * the recorded request, without a fade, on the buttons it is given. Until attach supplies buttons,
 * requests are only remembered, since place and applyVisibility return early.
 */
#include "App/Window/WindowButtonsChrome.hpp"

#include <cmath>

#include "App/Window/WindowButtonsLayout.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"

namespace lumenvale {

namespace {
constexpr double placementTolerance = 0.25;
}

WindowButtonsChrome::WindowButtonsChrome(Executor& mainExecutor) : mainExecutor_(mainExecutor) {}

void WindowButtonsChrome::configure(bool isVisible, bool animated) {
    isVisibleChrome_ = isVisible;
    // An empty appliedVisible_ equals neither true nor false, so the first request goes through
    // whichever it is.
    if (appliedVisible_ == false && !isVisible) return;
    place();
    // A repeated show still corrects the positions above but does not restart the fade.
    if (isVisible && appliedVisible_ == true) return;
    appliedVisible_ = isVisible;
    applyVisibility(isVisible, animated);
}

void WindowButtonsChrome::attach(WindowButtons* buttons) {
    buttons_ = buttons;
    place();
    applyVisibility(isVisibleChrome_, false);
}

void WindowButtonsChrome::layout() {
    if (isVisibleChrome_) place();
}

void WindowButtonsChrome::place() {
    if (buttons_ == nullptr) return;
    const WindowButtonsLayout layout{22, 20};
    for (std::size_t i = 0; i < buttons_->count(); ++i) {
        const auto target = layout.origin(i, buttons_->buttonHeight(i), bandHeight);
        const auto current = buttons_->origin(i);
        if (std::abs(current.x - target.x) > placementTolerance || std::abs(current.y - target.y) > placementTolerance) {
            buttons_->setOrigin(i, target);
        }
    }
}

void WindowButtonsChrome::applyVisibility(bool visible, bool animated) {
    if (buttons_ == nullptr || buttons_->count() == 0) return;
    double targetAlpha = 0;
    if (visible) {
        buttons_->setHidden(false);
        place();
        // Once more after the window has settled the new layout.
        postIfAlive(mainExecutor_, alive_.token(), [this] { place(); });
        targetAlpha = 1;
    }
    if (animated && fadeDuration > 0) {
        // The fade can end after this object is gone, so the callback owns its token and locks it
        // before reading any member.
        buttons_->animateAlpha(targetAlpha, fadeDuration, [this, visible, token = alive_.token()] {
            const WeakToken::Lock lock = token.lock();
            if (!lock) return;
            // A show that came during the fade-out keeps the buttons.
            if (!visible && !isVisibleChrome_ && buttons_ != nullptr) buttons_->setHidden(true);
        });
        return;
    }
    buttons_->setAlpha(targetAlpha);
    buttons_->setHidden(!visible);
}

}  // namespace lumenvale
