/*
 * Steps button origins by spacing from leftInset and centres each by its own height; one taller
 * than the band gets a negative y, as 50 in 46 gives 23 - 25 = -2.
 */
#include "App/Window/WindowTrafficLightLayout.hpp"

namespace lumenvale {

WindowButtons::Point WindowTrafficLightLayout::origin(std::size_t index, double buttonHeight,
                                                    double bandHeight) const {
    return {leftInset + spacing * static_cast<double>(index), bandHeight * 0.5 - buttonHeight * 0.5};
}

void WindowTrafficLightLayout::positionButtons(WindowButtons& buttons, double toolbarHeight) const {
    for (std::size_t i = 0; i < buttons.count(); ++i) {
        buttons.setOrigin(i, origin(i, buttons.buttonHeight(i), toolbarHeight));
    }
}

}  // namespace lumenvale
