#include "App/Look/SrgbColor.hpp"

#include <algorithm>
#include <cmath>

namespace lumenvale {

namespace {

std::uint32_t byte(double component) {
    if (std::isnan(component)) return 0;
    return static_cast<std::uint32_t>(std::round(std::clamp(component, 0.0, 1.0) * 255.0));
}

}  // namespace

std::uint32_t hex24(const std::optional<SrgbColor>& color) {
    if (!color) return 0xFFFFFF;
    return byte(color->red) * 65536 + byte(color->green) * 256 + byte(color->blue);
}

}  // namespace lumenvale
