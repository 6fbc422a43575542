/*
 * Looks windows up by title and brings them forward, closes them or prepares them for showing. The
 * history and settings windows follow the same path: find, prepare, order to the front, then
 * activate the application. toggle() takes the prepare step as a member pointer, so both windows
 * share one rule for closing or showing.
 */
#include "App/Window/LumenvaleWindowPresenter.hpp"

#include "App/Preferences/FloatingSubtitleWindowConfigurator.hpp"
#include "App/Window/LumenvaleWindowResizePolicy.hpp"

namespace lumenvale {

LumenvaleWindowPresenter::LumenvaleWindowPresenter(Environment environment) : environment_(std::move(environment)) {}

WindowSystem::Window* LumenvaleWindowPresenter::window(std::string_view title) const {
    for (auto* candidate : environment_.windowSystem.windows()) {
        if (candidate->title() == title) return candidate;
    }
    return nullptr;
}

void LumenvaleWindowPresenter::showSubtitleWindow(WindowSystem::Window* window) {
    if (window != nullptr) {
        // Stacking and limits are set before the window comes forward. keepOnTop is read afresh on
        // each show and must be set, since calling an empty std::function throws.
        FloatingSubtitleWindowConfigurator::applyStacking(*window, environment_.keepOnTop());
        LumenvaleWindowResizePolicy::reassertSubtitleLimits(*window);
        window->makeKeyAndOrderFront();
    }
    environment_.windowSystem.activateIgnoringOtherApps();
}

void LumenvaleWindowPresenter::prepareHistoryWindow(WindowSystem::Window& window) {
    window.setCollectionBehavior(window.collectionBehavior() | WindowSystem::moveToActiveSpace);
    // A window that is already visible keeps its present place and size; the steps below are for a
    // hidden one.
    if (window.isVisible()) return;
    // The screen is settled first, so that the frame step has the last word on the window's place.
    environment_.windowSystem.moveToAskingScreen(window);
    if (environment_.applyHistoryFirstShowFrame) {
        environment_.applyHistoryFirstShowFrame(window);
    } else {
        window.center();
    }
}

void LumenvaleWindowPresenter::prepareSettingsWindow(WindowSystem::Window& window) {
    window.setCollectionBehavior(window.collectionBehavior() | WindowSystem::moveToActiveSpace);
    if (window.isVisible()) return;
    environment_.windowSystem.moveToAskingScreen(window);
    window.center();
}

void LumenvaleWindowPresenter::showHistoryWindow() {
    if (auto* found = window(historyTitle)) {
        prepareHistoryWindow(*found);
        found->makeKeyAndOrderFront();
    }
    environment_.windowSystem.activateIgnoringOtherApps();
}

void LumenvaleWindowPresenter::showSettingsWindow() {
    if (auto* found = window(settingsTitle)) {
        prepareSettingsWindow(*found);
        found->makeKeyAndOrderFront();
    }
    environment_.windowSystem.activateIgnoringOtherApps();
}

void LumenvaleWindowPresenter::toggleHistoryWindow() {
    toggle(historyTitle, &LumenvaleWindowPresenter::prepareHistoryWindow);
}

void LumenvaleWindowPresenter::toggleSettingsWindow() {
    toggle(settingsTitle, &LumenvaleWindowPresenter::prepareSettingsWindow);
}

void LumenvaleWindowPresenter::toggle(std::string_view title,
                                      void (LumenvaleWindowPresenter::*prepare)(WindowSystem::Window&)) {
    auto* found = window(title);
    // Unlike the show operations, a missing window does not activate the application here.
    if (found == nullptr) return;
    // Asked before the move to the active workspace, which would make a window on another workspace "visible here".
    // A window that another one lies over (the kept-on-top subtitle window) is not in front of the person: it comes
    // forward, and only a window in front closes.
    const bool shownHere = found->isVisible() && found->isOnActiveWorkspace();
    // The covered test is reached only for a window visible on this workspace; a hidden one, or
    // one elsewhere, goes straight to the showing steps.
    if (shownHere && !environment_.windowSystem.isCovered(*found)) {
        // This path skips the prepare step, so the flag is added here for the window to carry it
        // when it next shows. The bitwise or keeps its other behaviours.
        found->setCollectionBehavior(found->collectionBehavior() | WindowSystem::moveToActiveSpace);
        found->close();
        return;
    }
    (this->*prepare)(*found);
    found->makeKeyAndOrderFront();
    environment_.windowSystem.activateIgnoringOtherApps();
}

}  // namespace lumenvale
