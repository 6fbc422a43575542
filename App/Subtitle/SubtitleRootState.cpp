/*
 * Turns window notifications, settings changes and view events into the toasts and window facts
 * that the subtitle window draws. The constructor subscribes to everything, and the handlers lead
 * to the toast state, to updateWindowStates or to syncFullscreenState. The last two recompute
 * their flags from the window system and send changed_ only when a flag differs. The history and
 * settings windows are known by title, the view's own window by the pointer that
 * windowReferenceChanged stores.
 */
#include "App/Subtitle/SubtitleRootState.hpp"

#include "App/Session/AppNotificationNames.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "App/Window/WindowNotificationNames.hpp"

namespace lumenvale {

namespace {
WindowSystem::Window* subtitleRootPayloadWindow(const std::any& payload) {
    // The pointer form of any_cast returns null for another payload type where the reference form
    // would throw. The type must match exactly: a payload holding a const Window* also gives null.
    const auto* window = std::any_cast<WindowSystem::Window*>(&payload);
    return window != nullptr ? *window : nullptr;
}
}  // namespace

// The later initialisers read the environment_ member and not the parameter, which has been moved
// from. This relies on environment_ being declared first in the class, as members are initialised
// in declaration order.
SubtitleRootState::SubtitleRootState(Environment environment)
    : environment_(std::move(environment)),
      sequence_(environment_.mainExecutor),
      toast_(environment_.timers),
      lastKeepOnTop_(environment_.windowSettings.state.get().keepOnTop) {
    NotificationCenter& center = environment_.notifications;
    const auto observe = [this, &center](std::string_view name, std::function<void(const std::any&)> action) {
        subscriptions_.push_back(center.addObserver(std::string(name), std::move(action)));
    };
    observe(showHudToast, [this](const std::any& payload) {
        // A payload that does not convert to a toast request is ignored.
        if (const auto request = HudToastPayload::from(payload)) toast_.trigger(*request);
    });
    // Any window becoming key counts, not just this view's own: it may be the history or the
    // settings window that has just opened.
    observe(WindowNotificationNames::didBecomeKey, [this](const std::any&) {
        updateWindowStates(nullptr);
        syncFullscreenState(nullptr);
        environment_.chrome.refreshPresence();
    });
    observe(WindowNotificationNames::didEnterFullScreen, [this](const std::any& payload) {
        if (isOwnWindow(payload)) syncFullscreenState(subtitleRootPayloadWindow(payload));
    });
    observe(WindowNotificationNames::didExitFullScreen, [this](const std::any& payload) {
        if (!isOwnWindow(payload)) return;
        syncFullscreenState(subtitleRootPayloadWindow(payload));
        environment_.chrome.refreshPresence();
    });
    observe(WindowNotificationNames::willClose,
            [this](const std::any& payload) { updateWindowStates(subtitleRootPayloadWindow(payload)); });
    // Only a change of keep-on-top shows the pin: the value the window opened with shows nothing.
    subscriptions_.push_back(
        environment_.windowSettings.state.subscribe([this](const SubtitleWindowSettingsViewState& state) {
            // Compared with the last value seen, so an announcement that leaves keep-on-top alone
            // shows no pin.
            if (state.keepOnTop == lastKeepOnTop_) return;
            lastKeepOnTop_ = state.keepOnTop;
            toast_.trigger({state.keepOnTop ? "pin.fill" : "pin.slash.fill", std::nullopt, 1.0});
        }));
}

void SubtitleRootState::viewAppeared() {
    sequence_.check();
    // The callbacks are optional, and calling an empty std::function would throw
    // std::bad_function_call.
    if (environment_.validateRecognitionSelection) environment_.validateRecognitionSelection();
    if (environment_.refreshInputDevices) environment_.refreshInputDevices();
    updateWindowStates(nullptr);
    environment_.chrome.refreshPresence();
}

void SubtitleRootState::viewLeftWindow() {
    sequence_.check();
    if (environment_.stopListeningForDisappear) environment_.stopListeningForDisappear();
}

void SubtitleRootState::windowReferenceChanged(WindowSystem::Window* window) {
    sequence_.check();
    if (window != windowRef_) windowRef_ = window;
    // Passes the new reference on even when it is unchanged or null; null makes the sync search
    // for the window by title.
    syncFullscreenState(window);
}

void SubtitleRootState::syncFullscreenState(WindowSystem::Window* window) {
    // Falls back from the given window to the stored one and then to a search by title. If none is
    // found, or no isFullScreen callback was supplied, the state becomes not full screen.
    if (window == nullptr) window = windowRef_;
    if (window == nullptr) window = windowTitled(LumenvaleWindowPresenter::subtitleTitle);
    setFullscreen(window != nullptr && environment_.isFullScreen && environment_.isFullScreen(*window));
}

void SubtitleRootState::updateWindowStates(const WindowSystem::Window* closing) {
    if (closing != nullptr) {
        // The closing window still reports itself visible while the notification is delivered.
        const std::string title = closing->title();
        if (title == LumenvaleWindowPresenter::historyTitle) {
            if (isHistoryOpen_) {
                isHistoryOpen_ = false;
                changed_.send();
            }
            // Returns before the recount below, which would find the closing window still visible
            // and set the flag again. The settings flag keeps its value here.
            return;
        }
        if (title == LumenvaleWindowPresenter::settingsTitle) {
            if (isSettingsOpen_) {
                isSettingsOpen_ = false;
                changed_.send();
            }
            return;
        }
    }
    // Reached when no window is closing or when the closing one has another title, such as the
    // subtitle window itself. A window must both exist and be visible to count as open.
    const WindowSystem::Window* history = windowTitled(LumenvaleWindowPresenter::historyTitle);
    const WindowSystem::Window* settings = windowTitled(LumenvaleWindowPresenter::settingsTitle);
    const bool historyOpen = history != nullptr && history->isVisible();
    const bool settingsOpen = settings != nullptr && settings->isVisible();
    // Both flags are compared before either is written, so a change of both sends one signal,
    // after both hold their new values.
    if (historyOpen == isHistoryOpen_ && settingsOpen == isSettingsOpen_) return;
    isHistoryOpen_ = historyOpen;
    isSettingsOpen_ = settingsOpen;
    changed_.send();
}

WindowSystem::Window* SubtitleRootState::windowTitled(std::string_view title) const {
    // If several windows share the title, the first in the window system's order is returned.
    for (WindowSystem::Window* window : environment_.windowSystem.windows()) {
        if (window != nullptr && window->title() == title) return window;
    }
    return nullptr;
}

void SubtitleRootState::setFullscreen(bool fullscreen) {
    if (fullscreen == isWindowFullscreen_) return;
    isWindowFullscreen_ = fullscreen;
    changed_.send();
}

bool SubtitleRootState::isOwnWindow(const std::any& payload) const {
    const WindowSystem::Window* window = subtitleRootPayloadWindow(payload);
    // False for every payload until windowReferenceChanged has stored a window. Full-screen
    // notifications before that are skipped, and windowReferenceChanged reads the state itself.
    return window != nullptr && windowRef_ != nullptr && window == windowRef_;
}

}  // namespace lumenvale
