#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "App/Settings/ColorBinding.hpp"
#include "App/Settings/ColorPicker/ColorPickerGeometry.hpp"

namespace lumenvale {

// The state of an open colour picker: hue, saturation and brightness drive the field and the strip, three decimal
// texts are a second view of the colour that reaches it only when committed. Every user event runs its operation and
// then the update step, which plays the picker's change handlers: it compares hue, saturation, brightness and the
// bound colour with the values seen at the last step, runs the handlers of those that changed and repeats until no
// value changes. Handlers never run inside the operation that caused the change. GUI thread only; lives while the
// popover is open.
class CustomColorPickerModel {
public:
    enum class Channel { red, green, blue };

    // Starts at hue 0, saturation 1, brightness 1, empty texts; the bound colour as it is now counts as seen.
    explicit CustomColorPickerModel(ColorBinding selectedColor);

    double hue() const { return hue_; }
    double saturation() const { return saturation_; }
    double brightness() const { return brightness_; }
    const std::string& text(Channel channel) const;
    bool isUpdating() const { return isUpdating_; }
    bool isDraggingGrid() const { return isDraggingGrid_; }
    SrgbColor selectedColor() const { return selectedColor_.get(); }

    // Events.
    void shown();
    // A drag on the field, at every move (the press included) and at its release. A field without area ignores it.
    void gridDragChanged(ColorPickerGeometry::Point location, ColorPickerGeometry::Size field);
    void gridDragEnded(ColorPickerGeometry::Point location, ColorPickerGeometry::Size field);
    // A drag on the strip, at every move and at the release; a strip without width ignores it.
    void stripDragged(double x, double stripWidth);
    // Typing changes only the field's text.
    void setText(Channel channel, std::string text);
    // Return in any of the three fields commits all three.
    void returnPressed();
    void closed();
    // The eyedropper's answer; none when the user cancelled.
    void sampled(const std::optional<SrgbColor>& color);

    // The operations the events run; after calling one directly, run update().
    void updateColorFromHSB();
    void updateColorFromRGB();
    void updateHSBFromColor(const SrgbColor& color);
    void updateRGBTextsFromColor(const SrgbColor& color);
    void update();

    // A channel text as committed: an optional sign and ASCII digits that fit a signed 64-bit integer, limited to
    // 0...255; anything else is 0.
    static int channelValue(std::string_view text);

private:
    struct Observed {
        double hue = 0;
        double saturation = 0;
        double brightness = 0;
        SrgbColor color;
    };

    void gridDragged(ColorPickerGeometry::Point location, ColorPickerGeometry::Size field, bool dragging);

    ColorBinding selectedColor_;
    double hue_ = 0;
    double saturation_ = 1;
    double brightness_ = 1;
    std::string rText_;
    std::string gText_;
    std::string bText_;
    bool isUpdating_ = false;
    bool isDraggingGrid_ = false;
    Observed seen_;
};

}  // namespace lumenvale
