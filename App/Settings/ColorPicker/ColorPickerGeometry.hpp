#pragma once
#include <optional>
#include <vector>

#include "App/Look/SrgbColor.hpp"

namespace lumenvale {

// Where the colour picker's marker and thumb stand and what a drag point means, in each control's own coordinates
// (origin top-left, y downward). Pure functions, so that views and tests share them.
namespace ColorPickerGeometry {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
    double width = 0;
    double height = 0;
};
struct SaturationBrightness {
    double saturation = 0;
    double brightness = 0;
    friend bool operator==(const SaturationBrightness&, const SaturationBrightness&) = default;
};

// The marker's centre: saturation grows to the right, brightness upward, pinned to the field's edges.
Point markerCenter(double saturation, double brightness, Size field);
// The values a drag at `location` selects, pinned to 0...1 on the side that was crossed. None for a field without
// area, which cannot place a point.
std::optional<SaturationBrightness> valuesAt(Point location, Size field);

inline constexpr double thumbWidth = 8;
// The thumb's centre x: the hue's position kept 4 px inside both ends. A strip narrower than the thumb has no room
// between the ends; the thumb then stands at width − 4.
double thumbCenterX(double hue, double stripWidth);
// The hue a drag at `x` selects; none for a strip without width.
std::optional<double> hueAt(double x, double stripWidth);

// The strip's 101 colour stops, hue i × 0.01 at full saturation and brightness.
std::vector<SrgbColor> hueStops();

inline constexpr double markerDiameter = 10;
inline constexpr double markerActiveScale = 1.3;
// The marker's scale animation: a damped spring (response 0.25 s, damping fraction 0.6 unless given) from 0 towards
// 1, at `seconds` after the change. It overshoots a little and is within 0.5 % of the target after `springDuration`.
double springProgress(double seconds, double response = 0.25, double damping = 0.6);
inline constexpr double springDuration = 0.45;

}  // namespace ColorPickerGeometry

}  // namespace lumenvale
