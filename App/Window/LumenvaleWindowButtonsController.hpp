#pragma once
#include <map>
#include <optional>

#include "App/Window/WindowButtons.hpp"
#include "App/Window/WindowButtonsLayout.hpp"
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// Remembers each window's top-band height and re-places its buttons for it. Main thread only.
class LumenvaleWindowButtonsController {
public:
    void setToolbarHeight(const WindowSystem::Window& window, double height);
    std::optional<double> toolbarHeight(const WindowSystem::Window& window) const;
    // A window without a recorded height keeps its buttons where they are.
    void positionButtons(const WindowSystem::Window& window, WindowButtons& buttons) const;

    const WindowButtonsLayout& layout() const { return layout_; }

private:
    std::map<const WindowSystem::Window*, double> toolbarHeights_;
    WindowButtonsLayout layout_{22, 20};
};

}  // namespace lumenvale
