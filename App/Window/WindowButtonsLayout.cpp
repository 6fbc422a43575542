/*
 * Sets buttons in a row: with the defaults, button 2, 14 high in a band of 46, goes to x = 22 + 20
 * * 2 = 62, y = 23 - 7 = 16.
 */
#include "App/Window/WindowButtonsLayout.hpp"

namespace lumenvale {

WindowButtons::Point WindowButtonsLayout::origin(std::size_t index, double buttonHeight,
                                                    double bandHeight) const {
    return {leftInset + spacing * static_cast<double>(index), bandHeight * 0.5 - buttonHeight * 0.5};
}

void WindowButtonsLayout::positionButtons(WindowButtons& buttons, double toolbarHeight) const {
    for (std::size_t i = 0; i < buttons.count(); ++i) {
        buttons.setOrigin(i, origin(i, buttons.buttonHeight(i), toolbarHeight));
    }
}

}  // namespace lumenvale
