#pragma once
#include "Core/Runtime/Events/Published.hpp"

namespace lumenvale {

// Whether a compositing manager draws the desktop's windows, so that a window's translucent pixels show what lies
// behind it. Without one the X server ignores a window's alpha: a clear backdrop shows as opaque black. A desktop
// whose compositor starts or stops while the program runs announces the change on the main thread.
class DesktopCompositor {
public:
    virtual ~DesktopCompositor() = default;
    DesktopCompositor(const DesktopCompositor&) = delete;
    DesktopCompositor& operator=(const DesktopCompositor&) = delete;

    const Published<bool, DesktopCompositor>& isActive() const { return active_; }

protected:
    explicit DesktopCompositor(bool active) : active_(active) {}
    // Announces only a change.
    void setActive(bool active) {
        if (active != active_.get()) active_.set(active);
    }

private:
    Published<bool, DesktopCompositor> active_;
};

}  // namespace lumenvale
