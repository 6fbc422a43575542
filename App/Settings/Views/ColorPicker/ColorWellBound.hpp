#pragma once
#include <QAbstractButton>
#include <QPointer>

#include "App/Settings/ColorBinding.hpp"

namespace lumenvale {

class CustomColorPickerPopover;
class InWindowPopover;
class ScreenColorSampler;

// A 28 px swatch of a colour setting. A click (or Space) opens the colour picker in a popover of the well's window, on
// the well's leading side, named as the well and with the keyboard's focus in it; a click on the well or anywhere else
// in the window, or Escape, closes it, which commits the typed channel values.
class ColorWellBound final : public QAbstractButton {
public:
    ColorWellBound(ColorBinding color, ScreenColorSampler& sampler, QWidget* parent = nullptr);
    // The popover belongs to the window; it goes with the well.
    ~ColorWellBound() override;

    // Out of line: reading the QPointer needs the popover's class complete, which this header only declares.
    bool showPicker() const;
    // The open picker, or null, and the popover that holds it.
    CustomColorPickerPopover* popover() const;
    InWindowPopover* frame() const;
    void closePicker();

    static constexpr int side = 28;
    // Between the popover's trailing edge and the well.
    static constexpr int popoverGap = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPicker();

    ColorBinding color_;
    ScreenColorSampler& sampler_;
    QPointer<InWindowPopover> frame_;
    QPointer<CustomColorPickerPopover> popover_;
};

}  // namespace lumenvale
