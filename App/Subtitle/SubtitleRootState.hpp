#pragma once
#include <functional>
#include <string>
#include <vector>

#include "App/Subtitle/SubtitleChromeState.hpp"
#include "App/Subtitle/SubtitleToastState.hpp"
#include "App/Subtitle/SubtitleWindowSettingsStore.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// What the subtitle window's root view decides: the toasts (from "showHudToast" and from keep-on-top changes), the
// window facts the toolbar and the window buttons need (the subtitle window in full screen, the history and the
// settings window visible), and the session's stop when the view leaves its window for good. The view reports its
// events here and draws what this state says. GUI thread only.
class SubtitleRootState {
public:
    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;
        NotificationCenter& notifications;
        WindowSystem& windowSystem;
        SubtitleChromeState& chrome;
        const SubtitleWindowSettingsStore& windowSettings;
        std::function<bool(const WindowSystem::Window&)> isFullScreen;
        // When the view comes on screen: the recognition option checked, the input devices read again.
        std::function<void()> validateRecognitionSelection;
        std::function<void()> refreshInputDevices;
        // Stops a running session with the trigger of a subtitle view that went away.
        std::function<void()> stopListeningForDisappear;
    };

    explicit SubtitleRootState(Environment environment);
    SubtitleRootState(const SubtitleRootState&) = delete;
    SubtitleRootState& operator=(const SubtitleRootState&) = delete;

    SubtitleToastState& toast() { return toast_; }
    const SubtitleToastState& toast() const { return toast_; }
    bool isHistoryOpen() const { return isHistoryOpen_; }
    bool isSettingsOpen() const { return isSettingsOpen_; }
    bool isWindowFullscreen() const { return isWindowFullscreen_; }
    WindowSystem::Window* windowRef() const { return windowRef_; }
    // The window buttons show in full screen and while the chrome does.
    bool windowButtonsVisible() const { return isWindowFullscreen_ || environment_.chrome.isPresented.get(); }

    // --- Events of the view ---
    void viewAppeared();
    // The view was destroyed or taken out of its window. Hiding, minimising or restacking the window is not leaving.
    void viewLeftWindow();
    void windowReferenceChanged(WindowSystem::Window* window);

    // Announced after a change of the window facts; toasts announce through toast().changed().
    Signal<>& changed() { return changed_; }

private:
    void syncFullscreenState(WindowSystem::Window* window);
    // `closing` is the window that is about to close, if any.
    void updateWindowStates(const WindowSystem::Window* closing);
    WindowSystem::Window* windowTitled(std::string_view title) const;
    void setFullscreen(bool fullscreen);
    // The window of a window notification when it is this view's own.
    bool isOwnWindow(const std::any& payload) const;

    Environment environment_;
    SequenceChecker sequence_;
    SubtitleToastState toast_;
    bool isHistoryOpen_ = false;
    bool isSettingsOpen_ = false;
    bool isWindowFullscreen_ = false;
    WindowSystem::Window* windowRef_ = nullptr;
    bool lastKeepOnTop_;
    Signal<> changed_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
