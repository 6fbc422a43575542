/*
 * Converts colour components to bytes and packs them into one number.
 */
#include "App/Look/SrgbColor.hpp"

#include <algorithm>
#include <cmath>

namespace lumenvale {

std::uint32_t componentByte(double component) {
    // Tested first, because std::clamp lets NaN through and casting it to an integer is undefined.
    if (std::isnan(component)) return 0;
    return static_cast<std::uint32_t>(std::round(std::clamp(component, 0.0, 1.0) * 255.0));
}

std::uint32_t hex24(const std::optional<SrgbColor>& color) {
    if (!color) return 0xFFFFFF;
    // Red 1, green 0.5 and blue 0 give 0xFF8000, since 127.5 rounds to 128.
    return componentByte(color->red) * 65536 + componentByte(color->green) * 256 + componentByte(color->blue);
}

}  // namespace lumenvale
