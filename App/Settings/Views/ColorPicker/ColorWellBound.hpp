#pragma once
#include <QAbstractButton>
#include <QPointer>

#include "App/Settings/ColorBinding.hpp"

namespace lumenvale {

class CustomColorPickerPopover;
class ScreenColorSampler;

// A 28 px swatch of a colour setting. A click opens the colour picker in a popup on the well's leading side; a click
// on the well or anywhere else closes it, which commits the typed channel values.
class ColorWellBound final : public QAbstractButton {
public:
    ColorWellBound(ColorBinding color, ScreenColorSampler& sampler, QWidget* parent = nullptr);

    // Out of line: reading the QPointer needs the popover's class complete, which this header only declares.
    bool showPicker() const;
    // The open picker, or null.
    CustomColorPickerPopover* popover() const;
    void closePicker();

    static constexpr int side = 28;
    // Between the popup's trailing edge and the well.
    static constexpr int popupGap = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPicker();

    ColorBinding color_;
    ScreenColorSampler& sampler_;
    QPointer<QWidget> popup_;
    QPointer<CustomColorPickerPopover> popover_;
};

}  // namespace lumenvale
