#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/Settings/ColorBinding.hpp"

namespace lumenvale {

class AppSettings;

// How the subtitle pane shows and writes its options.
namespace SubtitlePaneValues {

// The sizes both font-size menus offer, in menu order.
inline constexpr std::array<std::int64_t, 16> fontSizes = {12, 14, 16, 18, 20, 24, 28, 32,
                                                           36, 40, 48, 56, 64, 72, 84, 96};
// The menu item of `size`, or none for a size the menus do not offer.
std::optional<std::size_t> fontSizeIndex(std::int64_t size);

// "100px", "30s": the digits and the unit, whatever the process locale.
std::string integerText(std::int64_t value, std::string_view unit);
// Two decimals and "s": "0.30s".
std::string secondsText(double seconds);

// Help lines that state an option's default, given the default the store declares so the two cannot drift.
std::string bottomPaddingHelp(std::int64_t defaultPoints);
std::string reviewReturnHelp(std::int64_t defaultSeconds);
std::string softCaptionStableHelp(double defaultSeconds);

// A slider value for an integer option: the fraction dropped (towards zero). Values beyond the integer range (and
// NaN) are pinned to its ends (NaN to 0) so the conversion is always defined.
std::int64_t integerFromSlider(double value);

// 0xRRGGBB as an opaque colour; bits above the lowest 24 are ignored.
SrgbColor colorFromHex(std::uint32_t hex);
// A colour setting stored as 0xRRGGBB: reads through `get`, writes a picked colour's hex24 through `set`.
ColorBinding colorBinding(std::function<std::uint32_t()> get, std::function<void(std::uint32_t)> set);

}  // namespace SubtitlePaneValues

}  // namespace lumenvale
