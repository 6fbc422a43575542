/*
 * Fits proposed sizes into a window's limits and sets the subtitle window's own limits, with a
 * maximum of 0 standing for no maximum.
 */
#include "App/Window/LumenvaleWindowResizePolicy.hpp"

#include <algorithm>

namespace lumenvale {

WindowSystem::Size LumenvaleWindowResizePolicy::clampedSize(const WindowSystem::Window& window, Size proposedSize) {
    const Size minimum = window.minimumSize();
    const Size maximum = window.maximumSize();
    double width = std::max(minimum.width, proposedSize.width);
    double height = std::max(minimum.height, proposedSize.height);
    // The maximum is applied last and so wins over a larger minimum: minimum 650, maximum 600 and
    // proposed 700 give 600.
    if (maximum.width > 0) width = std::min(width, maximum.width);
    if (maximum.height > 0) height = std::min(height, maximum.height);
    return {width, height};
}

void LumenvaleWindowResizePolicy::reassertSubtitleLimits(WindowSystem::Window& window) {
    // A minimum height of 80 stays 80, while 30 becomes 46.
    const double minimumHeight = std::max(window.minimumSize().height, subtitleMinimumHeight);
    window.setMinimumSize({subtitleMinimumWidth, minimumHeight});
    window.setMaximumSize({0, 0});
}

}  // namespace lumenvale
