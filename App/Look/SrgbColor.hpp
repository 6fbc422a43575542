#pragma once
#include <cstdint>
#include <optional>

namespace lumenvale {

// A colour as red, green and blue components in the sRGB space, 0...1 each; the colour pickers convert to it.
struct SrgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const SrgbColor&, const SrgbColor&) = default;
};

// One component as a byte, 0...255: times 255 rounded half away from zero, clamped to 0...1 first; NaN is 0.
std::uint32_t componentByte(double component);

// The colour as 0xRRGGBB, each component times 255 rounded half away from zero. A colour with no sRGB form is white;
// components outside 0...1 (extended-range colours) are clamped so that one byte never spills into the next.
std::uint32_t hex24(const std::optional<SrgbColor>& color);

}  // namespace lumenvale
