/*
 * Defines the settings sections' tile colours as compile-time constants, written as 0xRRGGBB and
 * converted to fractions of 255.
 */
#pragma once
#include <cstdint>

#include "App/Look/SrgbColor.hpp"

namespace lumenvale {

// One opaque tile colour per settings section; "general" and "about" share the grey.
namespace SettingsIconPalette {

// Shifts each byte down and masks it, so bits above the lowest 24 drop out. 0x0A84FF gives red
// 10/255 (about 0.04), green 132/255 (about 0.52) and blue 1.
constexpr SrgbColor fromHex(std::uint32_t rgb) {
    return {static_cast<double>((rgb >> 16) & 0xFF) / 255.0, static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
            static_cast<double>(rgb & 0xFF) / 255.0};
}

inline constexpr SrgbColor general = fromHex(0x8E8E93);
inline constexpr SrgbColor subtitle = fromHex(0x0A84FF);
inline constexpr SrgbColor translate = fromHex(0x30D158);
inline constexpr SrgbColor vocabulary = fromHex(0xFFCC00);
inline constexpr SrgbColor recording = fromHex(0xFF453A);
inline constexpr SrgbColor shortcuts = fromHex(0xFF9F0A);
inline constexpr SrgbColor advanced = fromHex(0x64D2FF);
inline constexpr SrgbColor usage = fromHex(0x5E5CE6);
inline constexpr SrgbColor about = general;

}  // namespace SettingsIconPalette

}  // namespace lumenvale
