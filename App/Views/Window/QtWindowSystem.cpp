/*
 * Keeps the list of host windows and answers for them as a group: which one to activate, whether
 * one is hidden behind another, and which screen one should open on. The list holds QPointers, so
 * a destroyed window leaves a null entry that each walk skips. Activation uses the key requests
 * the windows recorded, while the screen choice comes from the QtAskingScreen made with the first
 * window.
 */
#include "App/Views/Window/QtWindowSystem.hpp"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "App/Desktop/QtX11WindowStates.hpp"

#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/QtAskingScreen.hpp"

namespace lumenvale {

QtWindowSystem::QtWindowSystem() = default;
QtWindowSystem::~QtWindowSystem() = default;

void QtWindowSystem::addWindow(LumenvaleHostWindow& window) {
    if (askingScreen_ == nullptr) askingScreen_ = std::make_unique<QtAskingScreen>();
    windows_.emplace_back(&window);
    // A window added after the policy was set still gets it; setActivationPolicy() reaches only
    // the windows already listed.
    window.setSkipTaskbar(policy_ == ActivationPolicy::accessory);
}

void QtWindowSystem::setActivationPolicy(ActivationPolicy policy) {
    policy_ = policy;
    for (const auto& window : windows_) {
        if (window != nullptr) window->setSkipTaskbar(policy == ActivationPolicy::accessory);
    }
}

void QtWindowSystem::activateIgnoringOtherApps() {
    // X11 has no application activation: the window that should be key asks for the focus. The window asked last
    // wins over the one still active, which stays so until the window manager has answered.
    LumenvaleHostWindow* target = nullptr;
    std::uint64_t latest = 0;
    for (const auto& window : windows_) {
        if (window == nullptr) continue;
        // Requests are rising numbers and 0 means none: with 3 and 5 pending on visible windows, 5
        // wins. A hidden window cannot win.
        if (window->pendingKeyRequest() > latest && window->isVisible()) {
            latest = window->pendingKeyRequest();
            target = window;
        }
        // Dropped for losers and hidden windows too, so an old request cannot decide a later
        // activation.
        window->dropKeyRequest();
    }
    // Without a request the active window is kept, and failing that the first visible one in the
    // order added.
    if (target == nullptr) target = keyWindow();
    if (target == nullptr) {
        for (const auto& window : windows_) {
            if (window != nullptr && window->isVisible()) {
                target = window;
                break;
            }
        }
    }
    if (target == nullptr) return;
    target->raise();
    target->activateWindow();
}

std::vector<WindowSystem::Window*> QtWindowSystem::windows() {
    std::vector<Window*> result;
    for (const auto& window : windows_) {
        if (window != nullptr) result.push_back(&window->handle());
    }
    return result;
}

bool QtWindowSystem::isCovered(const Window& window) {
    LumenvaleHostWindow* target = nullptr;
    for (LumenvaleHostWindow* host : hostWindows()) {
        if (&host->handle() == &window) target = host;
    }
    // Without a native window there is no id to look up in the stacking order.
    if (target == nullptr || !target->isVisible() || target->windowHandle() == nullptr) return false;
    const std::vector<std::uint32_t> order = QtX11WindowStates::stackingOrder();
    const auto place = [&order](const LumenvaleHostWindow& host) {
        const auto found = std::ranges::find(order, static_cast<std::uint32_t>(host.windowHandle()->winId()));
        // A higher index counts as nearer the top; -1 marks a window absent from the list.
        return found == order.end() ? -1 : found - order.begin();
    };
    const auto targetPlace = place(*target);
    // With no place in the order nothing can be said to lie above it, as when the list is empty.
    if (targetPlace < 0) return false;
    for (LumenvaleHostWindow* other : hostWindows()) {
        if (other == target || !other->isVisible() || other->isMinimized() || other->windowHandle() == nullptr) continue;
        // A window that never rises above the kept-on-top ones would still lie under them once brought up.
        if (other->keepsAbove() && !target->liftsAboveKeptWindows()) continue;
        // Both conditions are needed: at places 2 and 4 the window at 4 covers the other only if
        // their frames overlap, and even a partial overlap counts. An unlisted window has -1 and
        // never covers.
        if (place(*other) > targetPlace && other->frameGeometry().intersects(target->frameGeometry())) return true;
    }
    return false;
}

void QtWindowSystem::moveToAskingScreen(Window& window) {
    if (askingScreen_ == nullptr) return;
    QScreen* target = askingScreen_->screen();
    for (LumenvaleHostWindow* host : hostWindows()) {
        // A window already on the asking screen keeps its position.
        if (&host->handle() != &window || target == nullptr || host->screen() == target) continue;
        // Set before the move: a hidden window's screen would otherwise follow only when it maps.
        host->setScreen(target);
        QRect frame = host->frameGeometry();
        frame.moveCenter(target->availableGeometry().center());
        host->move(frame.topLeft());
        // Comes after the move, since centring alone would let a frame larger than the free area
        // stick out on both sides.
        host->fitIntoScreen();
    }
}

std::vector<LumenvaleHostWindow*> QtWindowSystem::hostWindows() const {
    std::vector<LumenvaleHostWindow*> result;
    for (const auto& window : windows_) {
        if (window != nullptr) result.push_back(window);
    }
    return result;
}

LumenvaleHostWindow* QtWindowSystem::keyWindow() const {
    auto* active = QApplication::activeWindow();
    for (const auto& window : windows_) {
        // The active window may be a dialog or another widget that is not in the list; the result
        // is then null.
        if (window != nullptr && window == active) return window;
    }
    return nullptr;
}

}  // namespace lumenvale
