/*
 * Converts between slider values, pointer fractions and thumb positions, clamping at each end.
 */
#include "App/Settings/SettingsSliderGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace lumenvale {

double SettingsSliderGeometry::fraction(double value, double lower, double upper) {
    // Written as a negation so that a NaN bound also gives 0.
    if (!(lower < upper)) return 0;
    const double f = (value - lower) / (upper - lower);
    if (std::isnan(f) || f < 0) return 0;
    return f > 1 ? 1 : f;
}

double SettingsSliderGeometry::trackWidth(double offeredWidth, double thumbWidth) {
    return std::max(offeredWidth, thumbWidth);
}

// With a thumb of 20 on a track of 200, a fill of 5 puts the centre at 10 and a fill of 198 puts
// it at 190.
double SettingsSliderGeometry::thumbCentre(double fillWidth, double thumbWidth, double trackWidth) {
    return std::min(std::max(fillWidth, thumbWidth / 2), trackWidth - thumbWidth / 2);
}

double SettingsSliderGeometry::value(double p, double lower, double upper, double step) {
    if (std::isnan(p) || p < 0) p = 0;
    if (p > 1) p = 1;
    const double raw = lower + p * (upper - lower);
    // The grid starts at zero, not at `lower`: for 1...10 with step 4, p = 0.5 gives 5.5 and then
    // 4, while p = 0 gives 1, rounds to 0 and is raised back to 1.
    const double stepped = step > 0 ? step * std::round(raw / step) : raw;
    // Raised first, lowered last: with lower above upper the result is upper.
    return std::min(std::max(stepped, lower), upper);
}

}  // namespace lumenvale
