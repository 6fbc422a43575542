/*
 * Turns subtitle options into what the pane shows and turns its input back into stored values.
 * Number texts go through std::to_chars, which ignores the locale, and the help lines insert those
 * texts into localised sentences. Slider and colour input is converted the other way, with
 * out-of-range slider values pinned before the cast.
 */
#include "App/Settings/Subtitle/SubtitlePaneValues.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale::SubtitlePaneValues {

// Size 20 gives index 4; 22 is not on offer and gives none, so the caller must handle a stored
// size without a menu item.
std::optional<std::size_t> fontSizeIndex(std::int64_t size) {
    const auto* found = std::find(fontSizes.begin(), fontSizes.end(), size);
    if (found == fontSizes.end()) return std::nullopt;
    return static_cast<std::size_t>(found - fontSizes.begin());
}

std::string integerText(std::int64_t value, std::string_view unit) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits
    // and its error code need not be checked.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    std::string text(digits.data(), end);
    text += unit;
    return text;
}

std::string secondsText(double seconds) {
    std::array<char, 64> digits{};
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), seconds, std::chars_format::fixed, 2);
    // Fixed notation writes out every digit, so a huge value such as 1e100 overflows the buffer;
    // the text then falls back to "0.00s".
    std::string text = result.ec == std::errc() ? std::string(digits.data(), result.ptr) : std::string("0.00");
    text += 's';
    return text;
}

std::string bottomPaddingHelp(std::int64_t defaultPoints) {
    return localizedFormat(localized("最新一行离窗口底部的距离。默认 %@；往上拉让最新字幕停得更高、更好读。"),
                           {integerText(defaultPoints, "px")});
}

std::string reviewReturnHelp(std::int64_t defaultSeconds) {
    return localizedFormat(localized("手动上滚回看后，停止滚动多久自动回到最新字幕。默认 %@。"),
                           {integerText(defaultSeconds, "s")});
}

std::string softCaptionStableHelp(double defaultSeconds) {
    return localizedFormat(localized("越小灰字出得越早、越跟手；越大越少闪动；默认 %@。"), {secondsText(defaultSeconds)});
}

std::int64_t integerFromSlider(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 as a double; anything at or beyond it would not convert.
    constexpr double limit = 9223372036854775808.0;
    // The largest 64-bit integer has no exact double, hence the comparison with 2^63 itself. The
    // lower end is exact, so -2^63 passes the next test and converts normally.
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value < -limit) return std::numeric_limits<std::int64_t>::min();
    // 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<std::int64_t>(std::trunc(value));
}

SrgbColor colorFromHex(std::uint32_t hex) {
    return {.red = ((hex >> 16) & 0xFF) / 255.0, .green = ((hex >> 8) & 0xFF) / 255.0, .blue = (hex & 0xFF) / 255.0};
}

// The callbacks are moved into the binding and run on each access, with nothing cached; whatever
// they refer to must live as long as the binding.
ColorBinding colorBinding(std::function<std::uint32_t()> get, std::function<void(std::uint32_t)> set) {
    return {
        .get = [get = std::move(get)] { return colorFromHex(get()); },
        .set = [set = std::move(set)](const SrgbColor& color) { set(hex24(color)); },
    };
}

}  // namespace lumenvale::SubtitlePaneValues
