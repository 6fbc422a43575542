#pragma once

namespace lumenvale {

// The numbers of the settings slider, in points. The value under the pointer is x ÷ track width over the whole
// track, while the thumb is kept half a thumb inside each end, so the two differ near the ends: the pointer decides.
namespace SettingsSliderGeometry {

inline constexpr double height = 24;

// How far `value` lies from `lower` to `upper`, 0...1; not a number, or a range without length, gives 0.
double fraction(double value, double lower, double upper);
// The offered width, but never narrower than the thumb.
double trackWidth(double offeredWidth, double thumbWidth);
// The thumb's centre for a fill `fillWidth` wide on a track `trackWidth` wide.
double thumbCentre(double fillWidth, double thumbWidth, double trackWidth);
// The value written for pointer fraction `p`: p clamped to 0...1 (not a number: 0), mapped onto the range, rounded
// to the nearest multiple of `step` counted from zero (halves away from zero; no grid when step ≤ 0), then raised to
// `lower` and lowered to `upper`, in that order, so crossed bounds give `upper`.
double value(double p, double lower, double upper, double step);

}  // namespace SettingsSliderGeometry

}  // namespace lumenvale
