#include "App/Settings/ColorPicker/CustomColorPickerModel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "App/Look/SrgbColor.hpp"
#include "App/Settings/ColorPicker/HsbColor.hpp"

namespace lumenvale {

namespace {

// An owner that rounds what it stores differently on every write could otherwise keep the exchange going forever.
constexpr int maximumUpdateRounds = 32;

}  // namespace

CustomColorPickerModel::CustomColorPickerModel(ColorBinding selectedColor)
    : selectedColor_(std::move(selectedColor)), seen_{hue_, saturation_, brightness_, selectedColor_.get()} {}

const std::string& CustomColorPickerModel::text(Channel channel) const {
    switch (channel) {
        case Channel::red:
            return rText_;
        case Channel::green:
            return gText_;
        case Channel::blue:
            break;
    }
    return bText_;
}

void CustomColorPickerModel::shown() {
    const SrgbColor color = selectedColor_.get();
    updateHSBFromColor(color);
    updateRGBTextsFromColor(color);
    update();
}

void CustomColorPickerModel::gridDragChanged(ColorPickerGeometry::Point location, ColorPickerGeometry::Size field) {
    gridDragged(location, field, true);
}

void CustomColorPickerModel::gridDragEnded(ColorPickerGeometry::Point location, ColorPickerGeometry::Size field) {
    gridDragged(location, field, false);
}

void CustomColorPickerModel::gridDragged(ColorPickerGeometry::Point location, ColorPickerGeometry::Size field,
                                         bool dragging) {
    const auto values = ColorPickerGeometry::valuesAt(location, field);
    if (!values) return;
    isDraggingGrid_ = dragging;
    saturation_ = values->saturation;
    brightness_ = values->brightness;
    update();
}

void CustomColorPickerModel::stripDragged(double x, double stripWidth) {
    const auto hue = ColorPickerGeometry::hueAt(x, stripWidth);
    if (!hue) return;
    hue_ = *hue;
    update();
}

void CustomColorPickerModel::setText(Channel channel, std::string text) {
    switch (channel) {
        case Channel::red:
            rText_ = std::move(text);
            break;
        case Channel::green:
            gText_ = std::move(text);
            break;
        case Channel::blue:
            bText_ = std::move(text);
            break;
    }
}

void CustomColorPickerModel::returnPressed() {
    updateColorFromRGB();
    update();
}

void CustomColorPickerModel::closed() {
    updateColorFromRGB();
    update();
}

void CustomColorPickerModel::sampled(const std::optional<SrgbColor>& color) {
    if (!color) return;
    // Written as delivered: no equality test and no isUpdating, so the change comes back like any other.
    selectedColor_.set(*color);
    updateHSBFromColor(*color);
    updateRGBTextsFromColor(*color);
    update();
}

void CustomColorPickerModel::updateColorFromHSB() {
    isUpdating_ = true;
    const SrgbColor color = toSrgb({hue_, saturation_, brightness_});
    if (color != selectedColor_.get()) selectedColor_.set(color);
    updateRGBTextsFromColor(color);
    isUpdating_ = false;
}

void CustomColorPickerModel::updateColorFromRGB() {
    const int red = channelValue(rText_);
    const int green = channelValue(gText_);
    const int blue = channelValue(bText_);
    isUpdating_ = true;
    const SrgbColor color{red / 255.0, green / 255.0, blue / 255.0};
    selectedColor_.set(color);
    updateHSBFromColor(color);
    updateRGBTextsFromColor(color);
    isUpdating_ = false;
}

void CustomColorPickerModel::updateHSBFromColor(const SrgbColor& color) {
    const HsbColor hsb = toHsb(color);
    // Greys, white and black have no hue of their own: the field keeps showing the last one.
    if (hsb.saturation > 0.001 && hsb.brightness > 0.001) hue_ = hsb.hue;
    saturation_ = hsb.saturation;
    brightness_ = hsb.brightness;
}

void CustomColorPickerModel::updateRGBTextsFromColor(const SrgbColor& color) {
    rText_ = std::to_string(componentByte(color.red));
    gText_ = std::to_string(componentByte(color.green));
    bText_ = std::to_string(componentByte(color.blue));
}

void CustomColorPickerModel::update() {
    for (int round = 0; round < maximumUpdateRounds; ++round) {
        const Observed now{hue_, saturation_, brightness_, selectedColor_.get()};
        const bool hueChanged = now.hue != seen_.hue;
        const bool saturationChanged = now.saturation != seen_.saturation;
        const bool brightnessChanged = now.brightness != seen_.brightness;
        const bool colorChanged = now.color != seen_.color;
        if (!hueChanged && !saturationChanged && !brightnessChanged && !colorChanged) return;
        seen_ = now;
        // The three handlers are one action on the same state: run once per step, it writes at most once, where
        // three runs against an option that rounds what it stores would write the same colour three times.
        if (hueChanged || saturationChanged || brightnessChanged) updateColorFromHSB();
        if (colorChanged && !isUpdating_) {
            updateHSBFromColor(now.color);
            updateRGBTextsFromColor(now.color);
        }
    }
}

int CustomColorPickerModel::channelValue(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    // The magnitude may reach 2^63 for a negative number; anything beyond the signed 64-bit range is invalid.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) return 0;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) return 0;
    return static_cast<int>(std::min<std::uint64_t>(magnitude, 255));
}

}  // namespace lumenvale
