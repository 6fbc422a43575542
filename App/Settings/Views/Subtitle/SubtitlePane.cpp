/*
 * Builds the subtitle settings as one scrolling column of seven groups, with controls bound to
 * options of the shared settings store. Data goes round in a loop: a control's handler writes its
 * option, the store's change signal queues refresh() on the main executor, and refresh() reads the
 * options back into the controls. The bindings hold references into the store, so the store must
 * outlive the pane. The builders fill the member pointers that refresh() uses without null checks,
 * so all the groups must exist before its first call.
 */
#include "App/Settings/Views/Subtitle/SubtitlePane.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "App/Desktop/DesktopCompositor.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Settings/Subtitle/SubtitleLayoutModeTexts.hpp"
#include "App/Settings/Subtitle/SubtitlePaneValues.hpp"
#include "App/Settings/Subtitle/SubtitleToolbarVisibilityOptions.hpp"
#include "App/Settings/Views/ColorPicker/ColorWellBound.hpp"
#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SControlRow.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SSliderRow.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Settings/Views/Subtitle/SubtitleLayoutModePicker.hpp"
#include "App/Settings/Views/Subtitle/SubtitleToolbarVisibilityRow.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Application/LumenvaleApplication.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace SubtitlePaneParts {

namespace values = SubtitlePaneValues;

// The Chinese text itself is the lookup key, so rewording a literal at a call site also changes
// the key. Inside the pane's methods a bare tr would find QObject's static tr through the base
// class; the using-declarations in the builders put this one ahead of it.
QString tr(std::string_view key) { return qt(localized(key)); }

// Both lambdas keep a reference to the option, so a read gives the value of that moment and the
// option must outlive the well.
ColorBinding hexColor(AppSettings::Option<std::uint32_t>& option) {
    return values::colorBinding([&option] { return option.get(); },
                                [&option](std::uint32_t hex) { option = hex; });
}

// A slider row over the range the option declares; what the slider gives is kept inside that range.
SSliderRow* rangedSlider(const QString& label, std::function<QString()> valueText, const QString& sub,
                         AppSettings::Option<std::int64_t>& option, double step) {
    // Needs an option that declares a range. The setter converts the slider's double to an integer
    // first and clamps last, so what is stored lies between min and max whatever the conversion
    // gives.
    const OptionRange<std::int64_t> range = option.range().value();
    return new SSliderRow(
        label, std::move(valueText), sub,
        {[&option] { return static_cast<double>(option.get()); },
         [&option, range](double value) { option = range.clamped(values::integerFromSlider(value)); }},
        static_cast<double>(range.min), static_cast<double>(range.max), step);
}

// Gives a function rather than a text, so that each call formats the current number. The lambda
// copies the view of the unit, not its characters: pass a literal such as "px" or text that
// outlives the row.
std::function<QString()> integerText(const AppSettings::Option<std::int64_t>& option, std::string_view unit) {
    return [&option, unit] { return qt(values::integerText(option.get(), unit)); };
}

// A menu of the pane's look.
QComboBox* styledMenu() {
    auto* menu = new QComboBox;
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    menu->setFont(Theme::font(13));
    // Dark like the other controls of the settings window, not the platform's light field.
    menu->setStyleSheet(QStringLiteral(
        "QComboBox { color: rgb(242, 242, 244); background: rgba(255, 255, 255, 18); border: 1px solid rgba(255, 255, "
        "255, 26); border-radius: 6px; padding: 2px 6px 2px 9px; min-height: 20px; }"
        "QComboBox::drop-down { border: none; width: 16px; }"
        "QComboBox QAbstractItemView { color: rgb(242, 242, 244); background: rgb(42, 42, 45); "
        "selection-background-color: rgba(33, 187, 84, 160); }"));
    return menu;
}

// Lists values::fontSizes in order, so a menu index is also an index into that array. The option
// is written on activated, which Qt emits for a user's choice and not for setCurrentIndex, so
// showSize() cannot write the option back.
QComboBox* sizeMenu(AppSettings::Option<std::int64_t>& option) {
    QComboBox* menu = styledMenu();
    for (const std::int64_t size : values::fontSizes) menu->addItem(QString::number(size), QVariant::fromValue(size));
    QObject::connect(menu, &QComboBox::activated, menu, [&option](int index) {
        // The index is a signed int: the first test keeps a negative one from turning into a huge
        // size_t in the second.
        if (index >= 0 && static_cast<std::size_t>(index) < values::fontSizes.size()) {
            option = values::fontSizes[static_cast<std::size_t>(index)];
        }
    });
    return menu;
}

// Works like sizeMenu(): the entries follow allCaptionReadAloud, so the picked index leads
// straight back to the value. showReadAloud() relies on the same order.
QComboBox* readAloudMenu(AppSettings::Option<CaptionReadAloud>& option) {
    QComboBox* menu = styledMenu();
    for (const CaptionReadAloud choice : allCaptionReadAloud) menu->addItem(qt(title(choice)));
    QObject::connect(menu, &QComboBox::activated, menu, [&option](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < allCaptionReadAloud.size())
            option = allCaptionReadAloud[static_cast<std::size_t>(index)];
    });
    return menu;
}

// Turns the value into its menu index by the distance from the start of the list; the third value,
// for example, gives 2.
void showReadAloud(QComboBox* menu, CaptionReadAloud choice) {
    const QSignalBlocker quiet(menu);
    const auto found = std::find(allCaptionReadAloud.begin(), allCaptionReadAloud.end(), choice);
    menu->setCurrentIndex(static_cast<int>(found - allCaptionReadAloud.begin()));
}

void showSize(QComboBox* menu, std::int64_t size) {
    const QSignalBlocker quiet(menu);
    const auto index = values::fontSizeIndex(size);
    // A size the menu does not offer selects nothing.
    menu->setCurrentIndex(index ? static_cast<int>(*index) : -1);
}

// The menu at the right end of a fixed slot, so both size rows line up.
QWidget* sizeSlot(QComboBox* menu) {
    auto* slot = new QWidget;
    slot->setFixedWidth(SubtitlePane::sizeMenuSlotWidth);
    auto* row = new QHBoxLayout(slot);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch takes the spare width on the left and so pushes the menu to the right edge.
    row->addStretch(1);
    row->addWidget(menu);
    return slot;
}

// A settings row with the translated label and explanation, and no help button.
SRow* labelled(std::string_view label, std::optional<std::string_view> sub, QWidget* trailing) {
    // A missing sub stays missing instead of becoming an empty translated text. The tuning group
    // passes a null trailing for its text-only opening row.
    return new SRow(tr(label), sub ? std::optional<QString>(tr(*sub)) : std::nullopt, false, trailing);
}

// Rows with a divider between each two.
std::vector<QWidget*> divided(std::initializer_list<QWidget*> rows) {
    // Puts a divider before each row but the first: three rows give row, divider, row, divider,
    // row, and no rows give an empty list. The dividers are not handed out, so a row that can be
    // hidden needs one made by hand, as in buildTuningGroup().
    std::vector<QWidget*> content;
    for (QWidget* row : rows) {
        if (!content.empty()) content.push_back(new RowDivider);
        content.push_back(row);
    }
    return content;
}

}  // namespace SubtitlePaneParts

SubtitlePane::SubtitlePane(Environment environment, QWidget* parent)
    : QScrollArea(parent), settings_(environment.settings), compositor_(environment.compositor) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Tab goes to the pane's controls, never to the pane itself; the area still scrolls to the one focused.
    setFocusPolicy(Qt::NoFocus);
    installOverlayScrollBar(*this);
    viewport()->setAutoFillBackground(false);

    QWidget* layoutGroup = buildLayoutGroup();
    QWidget* toolbarGroup = buildToolbarGroup();
    QWidget* captionGroup = buildCaptionGroup(environment.colorSampler);
    QWidget* fontGroup = buildFontGroup(environment.colorSampler);
    QWidget* backgroundGroup = buildBackgroundGroup(environment.colorSampler);
    QWidget* tuningGroup = buildTuningGroup();
    QWidget* resetGroup = buildResetGroup();
    installContent({layoutGroup, toolbarGroup, captionGroup, fontGroup, backgroundGroup, tuningGroup, resetGroup});

    storeWillChange_ = settings_.objectWillChange().connect(environment.mainExecutor, [this] { refresh(); });
    compositorChanged_ = compositor_.isActive().subscribe(environment.mainExecutor, [this](const bool&) { refresh(); });
    // The first values are shown without waiting for a change. Until this call the size and
    // read-aloud menus do not follow the store, and the rows that depend on a switch are not yet
    // hidden.
    refresh();
}

// Registers the switch in switches_ with a reader for its option, which is how refresh() reaches
// it. The option is captured by reference, so it must be a member of the store, not a temporary.
SwitchToggle* SubtitlePane::addSwitch(AppSettings::Option<bool>& option) {
    auto* toggle = new SwitchToggle(option.get());
    connect(toggle, &SwitchToggle::clicked, this, [this, &option](bool on) {
        option = on;
        // Refreshing at once, ahead of the queued refresh, lets rows that depend on this switch
        // appear or vanish with the click.
        refresh();
    });
    switches_.emplace_back(toggle, [&option] { return option.get(); });
    return toggle;
}

QWidget* SubtitlePane::buildLayoutGroup() {
    namespace parts = SubtitlePaneParts;
    using parts::tr;
    // The lambdas below capture this local by reference. As it is itself a reference, they bind to
    // the store and stay valid after the function returns.
    AppSettings& settings = settings_;
    picker_ = new SubtitleLayoutModePicker({[&settings] { return settings.subtitleLayoutMode.get(); },
                                            [&settings](SubtitleLayoutMode mode) {
                                                settings.subtitleLayoutMode = mode;
                                            }});
    swapToggle_ = addSwitch(settings.swapCaptionOrder);
    // The explanation depends on the layout mode, so refresh() sets it again when the mode
    // changes.
    swapRow_ =
        new SRow(tr("译文在上"), qt(swapCaptionOrderSubtitle(settings.subtitleLayoutMode.get())), false, swapToggle_);
    bottomPadding_ =
        parts::rangedSlider(tr("字幕底部留白"), parts::integerText(settings.subtitleBottomPadding, "px"),
                            qt(SubtitlePaneValues::bottomPaddingHelp(settings.subtitleBottomPadding.initial())),
                            settings.subtitleBottomPadding, 1);
    return new SGroup(QString(), parts::divided({picker_, swapRow_, bottomPadding_}));
}

QWidget* SubtitlePane::buildToolbarGroup() {
    using SubtitlePaneParts::tr;
    std::vector<QWidget*> toolbarContent;
    const QString section = tr("字幕窗口工具栏");
    for (const SubtitleToolbarVisibilityOption& entry : subtitleToolbarVisibilityOptions) {
        // The table names each option by pointer to member. The reference is bound to the store
        // and not to the loop variable, so the row's lambdas may keep it.
        AppSettings::Option<bool>& option = settings_.*(entry.option);
        auto* toolbarRow = new SubtitleToolbarVisibilityRow(
            std::string(entry.icon), tr(entry.label),
            {[&option] { return option.get(); }, [&option](bool on) { option = on; }});
        // The pin entry is found by comparing member pointers. The notice is settled here once;
        // refresh() does not revisit it.
        if (entry.option == &AppSettings::showPinWindowInSubtitleToolbar && LumenvaleApplication::isNativeWayland())
            toolbarRow->setNotice(tr(nativeWaylandPinNotice));
        // A reader hears which switches these are: the toolbar's buttons, not the features themselves.
        Accessibility::name(toolbarRow->toggle(), {}, section);
        if (!toolbarContent.empty()) toolbarContent.push_back(new RowDivider);
        toolbarContent.push_back(toolbarRow);
        // These switches are not in switches_: each row carries its own binding and is refreshed
        // through this list.
        toolbarRows_.push_back(toolbarRow);
    }
    return new SGroup(section, toolbarContent);
}

QWidget* SubtitlePane::buildCaptionGroup(ScreenColorSampler& sampler) {
    namespace parts = SubtitlePaneParts;
    using parts::labelled;
    // Turning highlighting off leaves the colour row in place; refresh() hides rows only in the
    // tuning group.
    highlightToggle_ = addSwitch(settings_.highlightChanges);
    highlightWell_ = new ColorWellBound(parts::hexColor(settings_.highlightColorHex), sampler);
    readAloud_ = parts::readAloudMenu(settings_.captionReadAloud);
    return new SGroup(parts::tr("字幕"),
                      parts::divided({labelled("高亮字幕变化", std::nullopt, highlightToggle_),
                                      labelled("高亮字幕颜色", std::nullopt, highlightWell_),
                                      labelled(readAloudLabel, readAloudExplanation, readAloud_)}));
}

QWidget* SubtitlePane::buildFontGroup(ScreenColorSampler& sampler) {
    namespace parts = SubtitlePaneParts;
    using parts::labelled;
    sourceSize_ = parts::sizeMenu(settings_.sourceFontSize);
    translationSize_ = parts::sizeMenu(settings_.translationFontSize);
    sourceColorWell_ = new ColorWellBound(parts::hexColor(settings_.sourceFontColorHex), sampler);
    translationColorWell_ = new ColorWellBound(parts::hexColor(settings_.translationFontColorHex), sampler);
    return new SGroup(parts::tr("字体"),
                      parts::divided({labelled("原文字体大小", std::nullopt, parts::sizeSlot(sourceSize_)),
                                      labelled("原文字体颜色", std::nullopt, sourceColorWell_),
                                      labelled("译文字体大小", std::nullopt, parts::sizeSlot(translationSize_)),
                                      labelled("译文字体颜色", std::nullopt, translationColorWell_)}));
}

QWidget* SubtitlePane::buildBackgroundGroup(ScreenColorSampler& sampler) {
    namespace parts = SubtitlePaneParts;
    using parts::tr;
    backgroundWell_ = new ColorWellBound(parts::hexColor(settings_.bgColorHex), sampler);
    // The row says only "颜色" under its group's title; heard alone, the well says what it colours.
    Accessibility::name(backgroundWell_, tr("背景颜色"));
    // The notice about a missing compositor is not set here but in refresh(), which also takes it
    // away again.
    opacity_ = parts::rangedSlider(tr("不透明度"), parts::integerText(settings_.bgOpacity, "%"),
                                   tr("调节字幕窗体背景的可见程度。"), settings_.bgOpacity, 1);
    return new SGroup(tr("背景"), parts::divided({parts::labelled("颜色", std::nullopt, backgroundWell_), opacity_}));
}

QWidget* SubtitlePane::buildTuningGroup() {
    namespace parts = SubtitlePaneParts;
    namespace values = SubtitlePaneValues;
    using parts::labelled;
    using parts::tr;
    AppSettings& settings = settings_;
    // The two rows under a switch bring their own divider.
    smoothToggle_ = addSwitch(settings.smoothStreaming);
    smoothPace_ = parts::rangedSlider(tr("逐词节奏"), parts::integerText(settings.smoothPaceMS, "ms"),
                                      tr("逐词出字的每词间隔；落后时会自动加速追上。"), settings.smoothPaceMS, 20);
    // Kept as a member so that refresh() can hide it with the row below. Left visible alone, it
    // would lie directly against the next divider and show as a double line.
    smoothPaceDivider_ = new RowDivider;
    reviewDelay_ = parts::rangedSlider(
        tr("回到底部延迟"), parts::integerText(settings.subtitleReviewAutoReturnSeconds, "s"),
        qt(values::reviewReturnHelp(settings.subtitleReviewAutoReturnSeconds.initial())),
        settings.subtitleReviewAutoReturnSeconds, 1);
    compactToggle_ = addSwitch(settings.compactToolbar);
    softToggle_ = addSwitch(settings.softCaptionEnabled);
    // Built without rangedSlider(), which serves integer options, as this value is a double in
    // seconds. Its bounds stand here: 0.1 to 1.2 in steps of 0.05 makes 22 steps from end to end.
    softStable_ = new SSliderRow(
        tr("软上屏稳定"), [&settings] { return qt(values::secondsText(settings.softCaptionStableSeconds.get())); },
        qt(values::softCaptionStableHelp(settings.softCaptionStableSeconds.initial())),
        {[&settings] { return settings.softCaptionStableSeconds.get(); },
         [&settings](double value) { settings.softCaptionStableSeconds = value; }},
        0.1, 1.2, 0.05);
    softStableDivider_ = new RowDivider;
    mergeToggle_ = addSwitch(settings.mergeBilingualRows);
    // Listed by hand and not through divided(), since the two dividers held as members must take
    // the place of anonymous ones, each just before the row it is hidden with.
    return new SGroup(
        tr("高级字幕调校"),
        {labelled("建议保持默认", "这些选项用于微调实时字幕表现。仅在字幕不跟手、滚动不合适或排查问题时调整。",
                  nullptr),
         new RowDivider,
         labelled("平滑逐词显示", "把引擎一次蹦多个词抹平成逐词出字（实时字幕的活动行）", smoothToggle_),
         smoothPaceDivider_, smoothPace_, new RowDivider, reviewDelay_, new RowDivider,
         labelled("极简顶栏", "开启后，右上角多个操作会收起为一个展开按钮。", compactToggle_), new RowDivider,
         labelled("软上屏", "逗号、分号等稳定小句先灰色预显示；不进历史、不正式翻译，整句钉死后再正式校正。",
                  softToggle_),
         softStableDivider_, softStable_, new RowDivider,
         labelled("合并双语行",
                  "双语对照时，把被 pocketsphinx 拆开的同一句合成一行显示；只影响实时字幕外观，不改变历史和翻译结果。"
                  "建议默认关闭。",
                  mergeToggle_)});
}

QWidget* SubtitlePane::buildResetGroup() {
    using SubtitlePaneParts::tr;
    resetButton_ = new PushButton(tr("恢复默认"), PushButton::Kind::danger,
                                  {.leadingSystemImage = "arrow.counterclockwise",
                                   .fullWidth = false,
                                   .height = 28,
                                   .minWidth = 96},
                                  [this] {
                                      // The reset changes options behind the controls' backs, so a
                                      // refresh follows directly. Which options go back is decided
                                      // by the store.
                                      settings_.resetSubtitleDefaults();
                                      refresh();
                                  });
    return new SGroup(tr("重置"),
                      {new SControlRow(tr("恢复默认样式"), tr("将字体大小、颜色、背景等外观设置恢复为默认值"),
                                       resetSlotWidth, resetButton_)});
}

void SubtitlePane::installContent(std::initializer_list<QWidget*> groups) {
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(horizontalInset, topInset, horizontalInset, bottomInset);
    column->setSpacing(0);
    for (QWidget* group : groups) {
        // The limit includes the insets, so a group may be at most 720 - 2 * 12 = 696 px wide.
        group->setMaximumWidth(maximumContentWidth - 2 * horizontalInset);
        column->addWidget(group);
    }
    // Takes up spare height, so in a tall window the groups stay together at the top.
    column->addStretch(1);
    // Comes last because QScrollArea wants the layout in place before it gets the widget, which it
    // then owns.
    setWidget(content);
}

// The raw control pointers need no delete: the controls belong to the content widget, which the
// scroll area deletes.
SubtitlePane::~SubtitlePane() = default;

// Copies the store into the controls and writes no option itself, so it can be called after any
// change and any number of times.
void SubtitlePane::refresh() {
    for (const auto& [toggle, isOn] : switches_) {
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(isOn());
    }
    picker_->refresh();
    swapRow_->text()->subText()->setText(qt(swapCaptionOrderSubtitle(settings_.subtitleLayoutMode.get())));
    for (SSliderRow* slider : {bottomPadding_, opacity_, smoothPace_, reviewDelay_, softStable_}) slider->refresh();
    // Set on each refresh in both cases, so an earlier notice gives way to an empty text once a
    // compositor runs.
    opacity_->setNotice(compositor_.isActive().get() ? QString() : SubtitlePaneParts::tr(noCompositorNotice));
    for (SubtitleToolbarVisibilityRow* toolbarRow : toolbarRows_) toolbarRow->refresh();
    for (ColorWellBound* well : {highlightWell_, sourceColorWell_, translationColorWell_, backgroundWell_}) {
        well->update();
    }
    SubtitlePaneParts::showSize(sourceSize_, settings_.sourceFontSize.get());
    SubtitlePaneParts::showSize(translationSize_, settings_.translationFontSize.get());
    SubtitlePaneParts::showReadAloud(readAloud_, settings_.captionReadAloud.get());
    // Row and divider share one flag and so come and go together. Hiding them leaves the option
    // untouched: the pace is still there when the switch goes on again.
    const bool smooth = settings_.smoothStreaming.get();
    smoothPace_->setVisible(smooth);
    smoothPaceDivider_->setVisible(smooth);
    const bool soft = settings_.softCaptionEnabled.get();
    softStable_->setVisible(soft);
    softStableDivider_->setVisible(soft);
}

}  // namespace lumenvale
