#pragma once
#include <QScrollArea>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QComboBox;

namespace lumenvale {

class ColorWellBound;
class DesktopCompositor;
class PushButton;
class ScreenColorSampler;
class SRow;
class SSliderRow;
class SubtitleLayoutModePicker;
class SubtitleToolbarVisibilityRow;
class SwitchToggle;

// The subtitle section of the settings window: every option of the floating subtitle window, each control writing
// its option at once, and a reset of the default look. The store announces a change before it stores it, so the
// controls follow on a refresh queued on the main executor. Without a compositor the opacity row says why the
// background stays opaque, and follows the compositor's arrival and departure.
class SubtitlePane final : public QScrollArea {
public:
    struct Environment {
        AppSettings& settings;
        Executor& mainExecutor;
        const DesktopCompositor& compositor;
        // Picks a colour off the screen for the colour wells.
        ScreenColorSampler& colorSampler;
    };

    explicit SubtitlePane(Environment environment, QWidget* parent = nullptr);
    ~SubtitlePane() override;

    void refresh();

    SubtitleLayoutModePicker* layoutPicker() const { return picker_; }
    SRow* swapOrderRow() const { return swapRow_; }
    SwitchToggle* swapOrderToggle() const { return swapToggle_; }
    SSliderRow* bottomPaddingRow() const { return bottomPadding_; }
    const std::vector<SubtitleToolbarVisibilityRow*>& toolbarRows() const { return toolbarRows_; }
    SwitchToggle* highlightToggle() const { return highlightToggle_; }
    ColorWellBound* highlightColorWell() const { return highlightWell_; }
    QComboBox* sourceSizeMenu() const { return sourceSize_; }
    QComboBox* translationSizeMenu() const { return translationSize_; }
    QComboBox* readAloudMenu() const { return readAloud_; }
    ColorWellBound* sourceColorWell() const { return sourceColorWell_; }
    ColorWellBound* translationColorWell() const { return translationColorWell_; }
    ColorWellBound* backgroundColorWell() const { return backgroundWell_; }
    SSliderRow* opacityRow() const { return opacity_; }
    SwitchToggle* smoothStreamingToggle() const { return smoothToggle_; }
    // The rows shown only under a switch, each with the divider above it.
    SSliderRow* smoothPaceRow() const { return smoothPace_; }
    QWidget* smoothPaceDivider() const { return smoothPaceDivider_; }
    SSliderRow* reviewDelayRow() const { return reviewDelay_; }
    SwitchToggle* compactToolbarToggle() const { return compactToggle_; }
    SwitchToggle* softCaptionToggle() const { return softToggle_; }
    SSliderRow* softCaptionStableRow() const { return softStable_; }
    QWidget* softCaptionStableDivider() const { return softStableDivider_; }
    SwitchToggle* mergeBilingualRowsToggle() const { return mergeToggle_; }
    PushButton* resetButton() const { return resetButton_; }

    static constexpr int horizontalInset = 12;
    static constexpr int topInset = 12;
    static constexpr int bottomInset = 48;
    static constexpr int maximumContentWidth = 720;
    static constexpr int sizeMenuSlotWidth = 84;
    static constexpr int resetSlotWidth = 128;
    static constexpr std::string_view readAloudLabel = "屏幕阅读器朗读";
    static constexpr std::string_view readAloudExplanation =
        "屏幕阅读器读出实时字幕的哪一部分；没有开启翻译时只读原文。字幕来得比朗读快时，会跳过积压的句子，直接读最新一句。";
    static constexpr std::string_view noCompositorNotice =
        "透明需要窗口合成器（compositor）：当前桌面没有运行合成器，字幕窗口背景会以不透明显示。启动合成器后即可透明。";
    static constexpr std::string_view nativeWaylandPinNotice =
        "字幕窗口是原生 Wayland 窗口：桌面不允许它保持在最前、出现在所有工作区或移到记住的位置，置顶按钮在这里不起作用。"
        "启用 Xwayland 后重新启动即可。";

private:
    // A switch over `option` whose click writes it; refresh() keeps it in line.
    SwitchToggle* addSwitch(AppSettings::Option<bool>& option);
    // The pane's groups from the top down, each making the controls it holds.
    QWidget* buildLayoutGroup();
    QWidget* buildToolbarGroup();
    QWidget* buildCaptionGroup(ScreenColorSampler& sampler);
    QWidget* buildFontGroup(ScreenColorSampler& sampler);
    QWidget* buildBackgroundGroup(ScreenColorSampler& sampler);
    QWidget* buildTuningGroup();
    QWidget* buildResetGroup();
    // The groups in one column, no wider than the content may be.
    void installContent(std::initializer_list<QWidget*> groups);

    AppSettings& settings_;
    const DesktopCompositor& compositor_;
    SubtitleLayoutModePicker* picker_ = nullptr;
    SRow* swapRow_ = nullptr;
    SwitchToggle* swapToggle_ = nullptr;
    SSliderRow* bottomPadding_ = nullptr;
    std::vector<SubtitleToolbarVisibilityRow*> toolbarRows_;
    SwitchToggle* highlightToggle_ = nullptr;
    ColorWellBound* highlightWell_ = nullptr;
    QComboBox* sourceSize_ = nullptr;
    QComboBox* translationSize_ = nullptr;
    QComboBox* readAloud_ = nullptr;
    ColorWellBound* sourceColorWell_ = nullptr;
    ColorWellBound* translationColorWell_ = nullptr;
    ColorWellBound* backgroundWell_ = nullptr;
    SSliderRow* opacity_ = nullptr;
    SwitchToggle* smoothToggle_ = nullptr;
    SSliderRow* smoothPace_ = nullptr;
    QWidget* smoothPaceDivider_ = nullptr;
    SSliderRow* reviewDelay_ = nullptr;
    SwitchToggle* compactToggle_ = nullptr;
    SwitchToggle* softToggle_ = nullptr;
    SSliderRow* softStable_ = nullptr;
    QWidget* softStableDivider_ = nullptr;
    SwitchToggle* mergeToggle_ = nullptr;
    PushButton* resetButton_ = nullptr;
    // Switches with the option each shows.
    std::vector<std::pair<SwitchToggle*, std::function<bool()>>> switches_;
    Subscription storeWillChange_;
    Subscription compositorChanged_;
};

}  // namespace lumenvale
