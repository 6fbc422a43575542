/*
 * Converts colour values to positions inside the picker's controls and drag points back to values,
 * and supplies the strip's colours and the marker's spring curve. Both directions scale by the
 * control's current size, so callers pass that size each time.
 */
#include "App/Settings/ColorPicker/ColorPickerGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "App/Settings/ColorPicker/HsbColor.hpp"

namespace lumenvale {

namespace {

double pinned(double value, double low, double high) { return std::min(high, std::max(low, value)); }

}  // namespace

ColorPickerGeometry::Point ColorPickerGeometry::markerCenter(double saturation, double brightness, Size field) {
    // The y axis points down, so brightness is flipped: 0.25 in a field 200 high gives y = 150.
    return {pinned(saturation * field.width, 0, field.width), pinned((1 - brightness) * field.height, 0, field.height)};
}

std::optional<ColorPickerGeometry::SaturationBrightness> ColorPickerGeometry::valuesAt(Point location, Size field) {
    // The negated comparisons reject NaN as well as zero and negative sizes, before the divisions
    // below.
    if (!(field.width > 0) || !(field.height > 0)) return std::nullopt;
    const double saturation = pinned(location.x / field.width, 0, 1);
    const double brightness = pinned(1 - location.y / field.height, 0, 1);
    return SaturationBrightness{saturation, brightness};
}

double ColorPickerGeometry::thumbCenterX(double hue, double stripWidth) {
    // min over max as the ends are written (std::clamp with crossed bounds is undefined): below 8 px the upper end
    // falls under the lower one and wins.
    const double half = thumbWidth / 2;
    // For a strip 200 wide, hue 1 gives min(196, max(4, 200)) = 196.
    return std::min(stripWidth - half, std::max(half, hue * stripWidth));
}

std::optional<double> ColorPickerGeometry::hueAt(double x, double stripWidth) {
    if (!(stripWidth > 0)) return std::nullopt;
    return pinned(x / stripWidth, 0, 1);
}

std::vector<SrgbColor> ColorPickerGeometry::hueStops() {
    std::vector<SrgbColor> stops;
    stops.reserve(101);
    // The last stop, hue 1, is red again like the first, so the strip ends in the colour it starts
    // with.
    for (int i = 0; i <= 100; ++i) stops.push_back(toSrgb({i * 0.01, 1, 1}));
    return stops;
}

double ColorPickerGeometry::springProgress(double seconds, double response, double damping) {
    if (seconds <= 0) return 0;
    const double natural = 2 * std::numbers::pi / response;
    const double decay = damping * natural;
    // Needs a damping fraction below 1; at 1 the root is zero and the division by it below breaks
    // down.
    const double damped = natural * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

}  // namespace lumenvale
