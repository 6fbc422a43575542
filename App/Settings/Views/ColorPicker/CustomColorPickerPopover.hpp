#pragma once
#include <QWidget>
#include <array>

#include "App/Settings/ColorPicker/CustomColorPickerModel.hpp"

class QAbstractButton;
class QLineEdit;

namespace lumenvale {

class HueSlider;
class SaturationBrightnessGrid;
class ScreenColorSampler;

// The colour picker's content: the saturation-brightness field over the hue strip, then the Red, Blue and Green
// fields and the eyedropper. Built afresh each time the picker opens; every edit is written through the binding at
// once. Whoever shows it calls closed() when it goes away, which commits the three texts.
class CustomColorPickerPopover final : public QWidget {
public:
    CustomColorPickerPopover(ColorBinding selectedColor, ScreenColorSampler& sampler, QWidget* parent = nullptr);

    CustomColorPickerModel& model() { return model_; }
    void closed();
    // True while the eyedropper waits for the user.
    bool isSampling() const { return sampling_; }

    SaturationBrightnessGrid* grid() const { return grid_; }
    HueSlider* strip() const { return strip_; }
    QLineEdit* field(CustomColorPickerModel::Channel channel) const;
    QAbstractButton* eyedropper() const { return eyedropper_; }

    static constexpr int margin = 12;
    static constexpr int blockGap = 10;
    static constexpr int fieldSide = 260;
    static constexpr int stripHeight = 14;
    static constexpr int stripGap = 2;
    static constexpr int channelWidth = 68;
    static constexpr int channelHeight = 26;
    static constexpr int labelHeight = 12;
    static constexpr int labelGap = 3;
    static constexpr int itemGap = 8;
    static constexpr int eyedropperWidth = 32;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The saturation and brightness field over the hue strip, clipped to one rounded block.
    void buildPickingBlock(int blockHeight);
    // The red, blue and green fields and the eyedropper, `rowTop` from the top.
    void buildChannelRow(int rowTop);
    void addChannelField(CustomColorPickerModel::Channel channel, const char* name, QPoint at, const QFont& mono);
    void refresh();
    void startSampling();

    CustomColorPickerModel model_;
    ScreenColorSampler& sampler_;
    SaturationBrightnessGrid* grid_ = nullptr;
    HueSlider* strip_ = nullptr;
    std::array<QLineEdit*, 3> fields_{};
    QAbstractButton* eyedropper_ = nullptr;
    bool shown_ = false;
    bool sampling_ = false;
};

}  // namespace lumenvale
