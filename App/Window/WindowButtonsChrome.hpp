#pragma once
#include <optional>

#include "App/Window/WindowButtons.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// Shows and hides a window's buttons together with the rest of its chrome, optionally with a fade, and keeps them
// centred in the band while they are meant to be visible. The view that carries it never takes the mouse. Main
// thread only.
class WindowButtonsChrome {
public:
    explicit WindowButtonsChrome(Executor& mainExecutor);

    double bandHeight = 46;
    // Seconds; 0 or less: no fade.
    double fadeDuration = 0.45;

    bool isVisibleChrome() const { return isVisibleChrome_; }
    std::optional<bool> appliedVisible() const { return appliedVisible_; }

    // The one entry point for visibility requests.
    void configure(bool isVisible, bool animated);
    // The view entered a window (null: left it): place, then apply the requested visibility at once.
    void attach(WindowButtons* buttons);
    // The view laid out: places the buttons while they are meant to be visible.
    void layout();

private:
    // Moves a button only when it is more than 0.25 off its place, so a layout pass with buttons in place is free.
    void place();
    void applyVisibility(bool visible, bool animated);

    Executor& mainExecutor_;
    WindowButtons* buttons_ = nullptr;
    bool isVisibleChrome_ = true;
    std::optional<bool> appliedVisible_;
    WeakTokenOwner alive_;
};

}  // namespace lumenvale
