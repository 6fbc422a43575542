#pragma once
#include <QPointer>
#include <memory>
#include <vector>

#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

class LumenvaleHostWindow;
class QtAskingScreen;

// The application's host windows for the settings store and the presenter: windows in the order they were
// added; keep-on-top through the native window's stays-on-top flag; every workspace as the X11 sticky state; an
// accessory application keeps its windows off the taskbar. GUI thread only.
class QtWindowSystem final : public WindowSystem {
public:
    QtWindowSystem();
    ~QtWindowSystem() override;

    void addWindow(LumenvaleHostWindow& window);

    void setActivationPolicy(ActivationPolicy policy) override;
    void activateIgnoringOtherApps() override;
    std::vector<Window*> windows() override;
    // From the window manager's stacking order on X11; never covered elsewhere. A kept-on-top window covers only a
    // window that comes above it when asked for.
    bool isCovered(const Window& window) override;
    // Centred on the asking screen's free area when it is on another one; the presenter then places it there.
    void moveToAskingScreen(Window& window) override;

    ActivationPolicy activationPolicy() const { return policy_; }
    // The active window, or none when another application is active.
    LumenvaleHostWindow* keyWindow() const;
    // The host windows still alive, in the order they were added.
    std::vector<LumenvaleHostWindow*> hostWindows() const;

private:
    std::vector<QPointer<LumenvaleHostWindow>> windows_;
    // Made with the first window, when the application exists.
    std::unique_ptr<QtAskingScreen> askingScreen_;
    ActivationPolicy policy_ = ActivationPolicy::regular;
};

}  // namespace lumenvale
