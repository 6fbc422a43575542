#pragma once
#include "App/Window/WindowButtons.hpp"

namespace lumenvale {

// Places a window's buttons side by side, vertically centred in its top band.
struct WindowButtonsLayout {
    double leftInset = 22;
    double spacing = 20;

    // Where button `index` of that height goes in a band of `bandHeight`.
    WindowButtons::Point origin(std::size_t index, double buttonHeight, double bandHeight) const;
    // Sets every button's origin, compared with nothing.
    void positionButtons(WindowButtons& buttons, double toolbarHeight) const;
};

}  // namespace lumenvale
