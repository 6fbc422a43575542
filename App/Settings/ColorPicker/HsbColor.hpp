#pragma once
#include "App/Look/SrgbColor.hpp"

namespace lumenvale {

// A colour in the hexcone HSB model over gamma-encoded sRGB: hue as a fraction of a turn (0 and 1 are both red),
// saturation and brightness in 0...1.
struct HsbColor {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;

    friend bool operator==(const HsbColor&, const HsbColor&) = default;
};

SrgbColor toSrgb(const HsbColor& color);
// The reverse: components are limited to 0...1 first; a grey has hue 0 and saturation 0, black has saturation 0.
HsbColor toHsb(const SrgbColor& color);

}  // namespace lumenvale
