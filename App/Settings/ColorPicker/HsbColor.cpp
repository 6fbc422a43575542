/*
 * Converts between HSB and sRGB by splitting the hue circle into six sectors, in each of which one
 * channel holds the maximum and another the minimum.
 */
#include "App/Settings/ColorPicker/HsbColor.hpp"

#include <algorithm>
#include <cmath>

namespace lumenvale {

namespace {

double unit(double component) {
    // std::clamp would let NaN through, so it is replaced first.
    if (std::isnan(component)) return 0;
    return std::clamp(component, 0.0, 1.0);
}

}  // namespace

SrgbColor toSrgb(const HsbColor& color) {
    const double s = color.saturation;
    const double v = color.brightness;
    // Subtracting the floor wraps any finite hue into one turn: -0.25 becomes 0.75, so x = 4.5,
    // sector 4 with f = 0.5.
    const double x = 6 * (color.hue - std::floor(color.hue));
    // A hue just below a whole number can round to x = 6, which is red again.
    const int i = x >= 6 ? 0 : static_cast<int>(std::floor(x));
    const double f = x >= 6 ? 0 : x - i;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

HsbColor toHsb(const SrgbColor& color) {
    const double r = unit(color.red);
    const double g = unit(color.green);
    const double b = unit(color.blue);
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double d = max - min;
    // Black would divide zero by zero, so its saturation is set directly.
    HsbColor hsb{0, max == 0 ? 0 : d / max, max};
    if (d == 0) return hsb;
    double sector = 0;
    if (max == r) {
        sector = std::fmod((g - b) / d, 6.0);
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5, wrapped to 5.5, a hue of
        // about 0.917.
        if (sector < 0) sector += 6;
    } else if (max == g) {
        sector = (b - r) / d + 2;
    } else {
        sector = (r - g) / d + 4;
    }
    hsb.hue = sector / 6;
    // Adding 6 to a tiny negative sector can round to exactly 6, which would give hue 1 instead of
    // 0.
    if (hsb.hue >= 1) hsb.hue = 0;
    return hsb;
}

}  // namespace lumenvale
