#include "App/Settings/Subtitle/SubtitlePaneValues.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace lumenvale::SubtitlePaneValues {

std::optional<std::size_t> fontSizeIndex(std::int64_t size) {
    const auto* found = std::find(fontSizes.begin(), fontSizes.end(), size);
    if (found == fontSizes.end()) return std::nullopt;
    return static_cast<std::size_t>(found - fontSizes.begin());
}

std::string integerText(std::int64_t value, std::string_view unit) {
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
    std::string text = result.ec == std::errc() ? std::string(digits.data(), result.ptr) : std::string("0.00");
    text += 's';
    return text;
}

std::int64_t integerFromSlider(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 as a double; anything at or beyond it would not convert.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

SrgbColor colorFromHex(std::uint32_t hex) {
    return {.red = ((hex >> 16) & 0xFF) / 255.0, .green = ((hex >> 8) & 0xFF) / 255.0, .blue = (hex & 0xFF) / 255.0};
}

ColorBinding colorBinding(std::function<std::uint32_t()> get, std::function<void(std::uint32_t)> set) {
    return {
        .get = [get = std::move(get)] { return colorFromHex(get()); },
        .set = [set = std::move(set)](const SrgbColor& color) { set(hex24(color)); },
    };
}

}  // namespace lumenvale::SubtitlePaneValues
