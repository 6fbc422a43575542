/*
 * Keeps toolbar heights keyed by window address and hands them to the layout when buttons are
 * placed.
 */
#include "App/Window/LumenvaleWindowButtonsController.hpp"

namespace lumenvale {

void LumenvaleWindowButtonsController::setToolbarHeight(const WindowSystem::Window& window, double height) {
    // Recording a height moves nothing by itself; positionButtons() has to follow for it to show.
    // A second call for the same window replaces the height.
    toolbarHeights_[&window] = height;
}

std::optional<double> LumenvaleWindowButtonsController::toolbarHeight(const WindowSystem::Window& window) const {
    const auto found = toolbarHeights_.find(&window);
    if (found == toolbarHeights_.end()) return std::nullopt;
    return found->second;
}

void LumenvaleWindowButtonsController::positionButtons(const WindowSystem::Window& window,
                                                       WindowButtons& buttons) const {
    if (const auto height = toolbarHeight(window)) layout_.positionButtons(buttons, *height);
}

}  // namespace lumenvale
