#pragma once
#include <QPointer>
#include <vector>

#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

class LumenvaleHostWindow;

// The application's host windows for the settings store and the presenter: windows in the order they were
// added; keep-on-top through the native window's stays-on-top flag; every workspace as the X11 sticky state; an
// accessory application keeps its windows off the taskbar. GUI thread only.
class QtWindowSystem final : public WindowSystem {
public:
    void addWindow(LumenvaleHostWindow& window);

    void setActivationPolicy(ActivationPolicy policy) override;
    void activateIgnoringOtherApps() override;
    std::vector<Window*> windows() override;
    // From the window manager's stacking order on X11; never covered elsewhere.
    bool isCovered(const Window& window) override;

    ActivationPolicy activationPolicy() const { return policy_; }
    // The active window, or none when another application is active.
    LumenvaleHostWindow* keyWindow() const;
    // The host windows still alive, in the order they were added.
    std::vector<LumenvaleHostWindow*> hostWindows() const;

private:
    std::vector<QPointer<LumenvaleHostWindow>> windows_;
    ActivationPolicy policy_ = ActivationPolicy::regular;
};

}  // namespace lumenvale
