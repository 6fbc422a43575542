/*
 * Shows the advanced settings as groups of rows and keeps them in step with a model. The
 * constructor builds the fixed frame once; rows whose content depends on state sit in slots, and
 * refresh() hands each slot a key and a function that builds the row. Changes of settings and live
 * values go through scheduleRefresh(), which gathers them into one posted refresh, while the
 * model's own signal refreshes directly. Clicks change the model or the settings, and the pane
 * then reads the result back. The build functions must have run before the first refresh(), which
 * uses the widgets they store.
 */
#include "App/Settings/Views/Advanced/AdvancedPane.hpp"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "App/DiagnosticsUI/Views/DiagnosticsStatusPill.hpp"
#include "App/Settings/Views/Advanced/DeveloperTierHeader.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Settings/Views/Advanced/RecordingDiagnosticsSettingsSection.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SControlRow.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SSliderRow.hpp"
#include "App/Settings/Views/Controls/SettingSwitch.hpp"
#include "App/Settings/Views/Controls/SettingsMenuControl.hpp"
#include "App/Settings/Views/Controls/SettingsPaneColumn.hpp"
#include "App/Settings/Views/Controls/SettingsRowSlot.hpp"
#include "App/Settings/Views/Controls/SettingsSymbol.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Views/Controls/FractionAnimation.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "App/Views/Window/MessageBoxWidth.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"

namespace lumenvale {
namespace advanced_pane {

constexpr double valueWidth = 128;
constexpr double buttonHeight = 28;
constexpr double buttonMinWidth = 96;
constexpr double levelMenuWidth = 140;
constexpr int tierAnimationMs = 180;

QString text(std::string_view key) { return qt(localized(key)); }

PushButton* button(std::string_view title, PushButton::Kind kind, std::optional<std::string> symbol,
                   std::function<void()> action) {
    return new PushButton(text(title), kind, PushButton::Shape{std::move(symbol), false, buttonHeight, buttonMinWidth},
                          std::move(action));
}

// A row that ignores input and shows at half strength; its stored value stays as it is.
QWidget* dimmedIf(bool dimmed, QWidget* row) {
    // The undimmed case returns the row untouched and does not lift an earlier dimming, so a row
    // that is to regain full strength has to be built anew.
    if (!dimmed) return row;
    // Disabling a widget disables its children as well, so the switch or slider inside the row
    // stops reacting too.
    row->setEnabled(false);
    auto* effect = new QGraphicsOpacityEffect(row);
    effect->setOpacity(0.5);
    row->setGraphicsEffect(effect);
    return row;
}

// Takes a click anywhere on its rectangle.
class TapArea final : public QWidget {
public:
    // The layout makes the content a child of this area, so mouse events the content leaves
    // unhandled travel up to the handlers below.
    TapArea(QWidget* content, std::function<void()> onTap) : onTap_(std::move(onTap)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A plain QWidget ignores presses. Accepting this one makes the area receive the matching
    // release, even if the pointer has moved away by then.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Letting go outside the rectangle calls the click off, as with an ordinary button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
    }

private:
    std::function<void()> onTap_;
};

DiagnosticsStatusPill::Tone pillTone(AdvancedPaneModel::QueueTone tone) {
    switch (tone) {
        case AdvancedPaneModel::QueueTone::failure: return DiagnosticsStatusPill::Tone::failure;
        case AdvancedPaneModel::QueueTone::warning: return DiagnosticsStatusPill::Tone::warning;
        // Leaves the switch for the shared return, so a value outside the enumeration also ends up
        // with the pass tone.
        case AdvancedPaneModel::QueueTone::pass: break;
    }
    return DiagnosticsStatusPill::Tone::pass;
}

// The row holds no value of its own: label text and position are read from the option through
// closures, and a move is written straight back to it. The closures keep the option by reference,
// so the settings must outlive the row. Bounds and step are in seconds, and the decimals affect
// only the text.
SSliderRow* secondsSlider(std::string_view label, std::optional<std::string_view> sub,
                          AppSettings::Option<double>& option, double lower, double upper, double step, int decimals,
                          AppSettings& settings, Executor& mainExecutor) {
    auto* row = new SSliderRow(
        text(label), [&option, decimals] { return qt(AdvancedPaneModel::secondsText(option.get(), decimals)); },
        sub ? std::optional(text(*sub)) : std::nullopt,
        DoubleBinding{.get = [&option] { return option.get(); }, .set = [&option](double value) { option = value; }},
        lower, upper, step);
    row->follow(settings.objectWillChange(), mainExecutor);
    return row;
}

}  // namespace advanced_pane

using namespace advanced_pane;

AdvancedPane::AdvancedPane(AdvancedPaneModel::Environment model, DiagnosticsStorageSettingsSection::Environment storage,
                           QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)) {
    QVBoxLayout* column = SettingsPaneColumn::install(*this);
    column->addWidget(buildPresetGroup());
    column->addWidget(buildSegmentationGroup());
    column->addWidget(buildTranslationGroup());
    tierHeader_ = new DeveloperTierHeader;
    // The click does not open the tier itself; it flips the model's state, which refreshTier()
    // reads back.
    connect(tierHeader_, &QAbstractButton::clicked, this, [this] { model_.toggleDeveloperTier(); });
    column->addWidget(tierHeader_);
    column->addWidget(buildTier(std::move(storage)));
    column->addWidget(buildResetGroup());
    column->addStretch(1);

    AppSettings& settings = model_.environment().settings;
    subscriptions_.push_back(settings.objectWillChange().connect([this] { scheduleRefresh(); }));
    subscriptions_.push_back(model_.changed().connect([this] { refresh(); }));
    // observe() returns several subscriptions; moving them into the common list lets one clear()
    // end them all.
    for (Subscription& subscription :
         model_.environment().live.observe(model_.environment().mainExecutor, [this] { scheduleRefresh(); })) {
        subscriptions_.push_back(std::move(subscription));
    }
    // Fills the slots for the first time. Accessors such as apertiumTranslationSwitch() use a
    // slot's row without a null test and so depend on this call.
    refresh();
}

AdvancedPane::~AdvancedPane() {
    // Refreshes may still be queued on the executor and refer to this pane. Invalidating their
    // token comes first, so they find it dead, and clearing the subscriptions then stops new ones
    // from being posted.
    liveness_.invalidate();
    subscriptions_.clear();
}

void AdvancedPane::scheduleRefresh() {
    // The stores announce before they store: the refresh runs once, after the change, on the GUI executor.
    if (refreshPending_) return;
    // Announcements that arrive while the flag is set need no post of their own, because the
    // queued refresh reads the state as it is when it runs: ten changes in a row cost one refresh.
    refreshPending_ = true;
    postIfAlive(model_.environment().mainExecutor, liveness_.token(), [this] {
        // Cleared before the refresh, so that a change announced while it runs can post another
        // one and is not lost.
        refreshPending_ = false;
        refresh();
    });
}

QWidget* AdvancedPane::buildPresetGroup() {
    std::vector<QWidget*> rows;
    // The presets' buttons are disabled while a session listens: this row, above them, says why.
    waitingRow_ = new SRow(text("预设暂不可用"), text(AdvancedPaneModel::listeningRefusal), false,
                           new SettingsSymbol("hourglass", 15, Theme::warning()));
    waitingDivider_ = new RowDivider;
    rows.push_back(waitingRow_);
    rows.push_back(waitingDivider_);
    // The click closures keep references to these entries, so the list must live as long as the
    // buttons. presetButtons_ needs a place for each entry, as the index is used unchecked.
    const auto& profiles = AdvancedPaneModel::profileRows();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const AdvancedPaneModel::ProfileRow& profile = profiles[i];
        presetButtons_[i] = button("应用", PushButton::Kind::normal, std::string(profile.symbol),
                                   [this, &profile] { model_.applyProfile(profile); });
        // Every preset has this button: its name says which preset it applies.
        Accessibility::name(presetButtons_[i], text("应用") + QStringLiteral("：") + text(profile.label));
        auto* row = new SControlRow(text(profile.label), text(profile.sub), valueWidth, presetButtons_[i]);
        // This preset's subtitle changes with the state, so refresh() needs its row later. It uses
        // the pointer without a null test, so the list must contain this profile.
        if (profile.profile == AdvancedPaneModel::Profile::internalBetaRecommended) recommendedRow_ = row;
        rows.push_back(row);
        rows.push_back(new RowDivider);
    }
    copyButton_ = button("复制参数", PushButton::Kind::normal, "doc.on.doc", [this] { model_.copyCurrentTuning(); });
    rows.push_back(new SControlRow(text("当前参数快照"), text("复制当前高级参数，方便和 diagnostics 一起发给开发者分析。"),
                                   valueWidth, copyButton_));
    // Divider and slot are kept apart from the other rows because refresh() shows or hides them
    // together; a divider left alone would draw a stray line at the group's end.
    recentDivider_ = new RowDivider;
    recentSlot_ = new SettingsRowSlot;
    rows.push_back(recentDivider_);
    rows.push_back(recentSlot_);
    return new SGroup(text("预设"), rows);
}

QWidget* AdvancedPane::buildSegmentationGroup() {
    AppSettings& settings = model_.environment().settings;
    // The two freeze rows are only reserved here: whether they are dimmed depends on the engine,
    // so refresh() builds them.
    trueFreezeSlot_ = new SettingsRowSlot;
    freezeStableSlot_ = new SettingsRowSlot;
    // From 0 to 8 s in steps of 0.5 there are 17 positions, which one decimal is enough to tell
    // apart.
    duplicateWindowRow_ =
        secondsSlider("重复封存窗口", "停止/清空时跳过近期已提交前缀；太大会误杀真实重复句。",
                      settings.duplicateCommitWindowSeconds, 0, 8, 0.5, 1, settings, model_.environment().mainExecutor);
    return new SGroup(
        text("断句与钉死"),
        {
            new SRow(text("断句"), text("开启后按句子维护 committed/live tail，是翻译链路的基础。"), false,
                     settingSwitch(settings.sentenceSegmentation, subscriptions_)),
            new RowDivider,
            trueFreezeSlot_,
            new RowDivider,
            freezeStableSlot_,
            new RowDivider,
            duplicateWindowRow_,
            new RowDivider,
            new SRow(text("子句级预翻译切分"),
                     text("逗号/分号切出的子句只用于影子译文预览和诊断，不影响正式整句上屏（与“软上屏”是两回事）。"),
                     false, settingSwitch(settings.clauseLevelSegmentation, subscriptions_)),
        });
}

QWidget* AdvancedPane::buildTranslationGroup() {
    AppSettings& settings = model_.environment().settings;
    drainRow_ = secondsSlider("停止前等待译文", "停止录音后最多等多久补齐 committed 译文再保存历史。",
                              settings.translationDrainTimeoutSeconds, 0, 10, 0.5, 1, settings,
                              model_.environment().mainExecutor);
    queueSlot_ = new SettingsRowSlot;
    apertiumSlot_ = new SettingsRowSlot;
    return new SGroup(text("翻译"), {drainRow_, new RowDivider, queueSlot_, new RowDivider, apertiumSlot_});
}

// Puts all of the developer tier into one widget, so that a single height limit can fold and
// unfold it.
QWidget* AdvancedPane::buildTier(DiagnosticsStorageSettingsSection::Environment storage) {
    AppSettings& settings = model_.environment().settings;
    tier_ = new QWidget;
    // Hidden before it joins the column, so the pane never opens with the tier showing; from here
    // on applyTierFraction() decides its visibility.
    tier_->hide();
    tierAnimation_ = new QVariantAnimation(this);
    tierAnimation_->setDuration(tierAnimationMs);
    tierAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step records how far the tier is open before applying it, and refreshTier() passes that
    // current fraction along when it sets the next target.
    connect(tierAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        tierShown_ = value.toDouble();
        applyTierFraction();
    });
    auto* layout = new QVBoxLayout(tier_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    captureStatusSlot_ = new SettingsRowSlot;
    levelSlot_ = new SettingsRowSlot;
    captureContentsSlot_ = new SettingsRowSlot;
    // These rows never change, so they are built once, dividers included, in one widget; unfolding
    // them is then a single change of visibility.
    captureContentsDetails_ = new QWidget;
    auto* details = new QVBoxLayout(captureContentsDetails_);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(0);
    details->addWidget(new RowDivider);
    details->addWidget(new SRow(text("会话上下文"), text("诊断开启后保存 manifest、settings、timeline、transcript。"),
                                false, new SettingsSymbol("doc.text.fill", 15, Theme::txSecondary())));
    details->addWidget(new RowDivider);
    details->addWidget(new SRow(text("性能与边界"),
                                text("关键摘要会保存 perf、boundary、translation、识别仲裁和采样显示日志。"), false,
                                new SettingsSymbol("waveform.path.ecg", 15, Theme::txSecondary())));
    storage_ = new DiagnosticsStorageSettingsSection(std::move(storage));
    clearRecordingsSlot_ = new SettingsRowSlot;

    std::vector<QWidget*> diagnostics{captureStatusSlot_};
    for (QWidget* row : RecordingDiagnosticsSettingsSection::rows(settings)) diagnostics.push_back(row);
    // The casts give the list one element type. Without them the loop could not deduce a type from
    // the different widget pointers.
    for (QWidget* row : {static_cast<QWidget*>(new RowDivider), static_cast<QWidget*>(levelSlot_),
                         static_cast<QWidget*>(new RowDivider), static_cast<QWidget*>(captureContentsSlot_),
                         captureContentsDetails_, static_cast<QWidget*>(new RowDivider),
                         static_cast<QWidget*>(storage_), static_cast<QWidget*>(new RowDivider),
                         static_cast<QWidget*>(clearRecordingsSlot_)}) {
        diagnostics.push_back(row);
    }
    layout->addWidget(new SGroup(text("诊断与录音"), diagnostics));

    layout->addWidget(new SGroup(
        text("pocketsphinx 识别引擎"),
        {
            new SRow(text("pocketsphinx 提前 final"),
                     text("完整候选句或超长活动区出现时请求系统提前 final；正式上屏仍以 pocketsphinx final 为准。"),
                     false, settingSwitch(settings.recogniserEarlyFinalize, subscriptions_)),
            new RowDivider,
            new SRow(text("pocketsphinx 历史精修"), text("停止后后台用文件模式重转录音，升级历史原文和音频时间轴。"),
                     false, settingSwitch(settings.recogniserHistoryRefinement, subscriptions_)),
        }));

    sampleIntervalRow_ = secondsSlider("性能采样间隔", "perf.csv 写入频率；压力测试可调低，长会可调高。",
                                       settings.perfSampleIntervalSeconds, 0.5, 5.0, 0.5, 1, settings,
                                       model_.environment().mainExecutor);
    layout->addWidget(new SGroup(text("性能采样"), {sampleIntervalRow_}));
    return tier_;
}

QWidget* AdvancedPane::buildResetGroup() {
    resetButton_ = button("恢复默认", PushButton::Kind::danger, "arrow.counterclockwise",
                          [this] { model_.resetToDefaults(); });
    resetRow_ = new SControlRow(text("恢复高级默认值"), qt(model_.resetSub()), valueWidth, resetButton_);
    return new SGroup(text("重置"), {resetRow_});
}

// Writes the whole pane from the model's current state without asking what changed, so many
// announcements can share one call. Simple properties are set directly, while rows with variable
// content go through their slots.
void AdvancedPane::refresh() {
    AppSettings& settings = model_.environment().settings;
    const bool listening = model_.isListening();
    // The presets and the reset are locked by the same value that shows the explaining row below,
    // so buttons and explanation cannot disagree.
    for (PushButton* preset : presetButtons_) preset->setEnabled(!listening);
    resetButton_->setEnabled(!listening);
    // The target these name follows the installed languages and the target in effect.
    recommendedRow_->text()->subText()->setText(qt(model_.recommendedProfileSub()));
    resetRow_->text()->subText()->setText(qt(model_.resetSub()));
    waitingRow_->setVisible(listening);
    waitingDivider_->setVisible(listening);

    const std::string& status = model_.statusText();
    // With an empty status the slot is hidden, and recentActionRow() then gives null even if an
    // earlier row is still inside.
    recentDivider_->setVisible(!status.empty());
    recentSlot_->setVisible(!status.empty());
    if (!status.empty()) {
        recentSlot_->showRow(status, [&status] {
            return new SRow(text("最近操作"), qt(status), false,
                            new SettingsSymbol("checkmark.circle.fill", 15, Theme::success()));
        });
    }

    const bool selfSegments = model_.engineSelfSegments();
    // The key says only who does the segmenting, which decides dimming for both rows. The current
    // values of the switch and the slider are not part of it, because those controls are wired to
    // the settings when they are made.
    const std::string segmentsKey = selfSegments ? "self" : "engine";
    trueFreezeSlot_->showRow(segmentsKey, [&] {
        return dimmedIf(selfSegments, new SRow(text("真冻结"), qt(model_.trueFreezeSub()), false,
                                               settingSwitch(settings.trueFreeze, subscriptions_)));
    });
    // From 0.2 to 2.0 s in steps of 0.05 there are 37 positions, so this slider needs two
    // decimals: with one, 0.25 and its neighbours could not be told apart.
    freezeStableSlot_->showRow(segmentsKey, [&] {
        return dimmedIf(selfSegments, secondsSlider("冻结稳定", model_.freezeStableSub(), settings.freezeStableSeconds,
                                                    0.2, 2.0, 0.05, 2, settings, model_.environment().mainExecutor));
    });

    const std::string queueSubtitle = model_.translationQueueSubtitle();
    const AdvancedPaneModel::QueuePill pill = model_.queuePill();
    // The key joins everything the row shows. The line breaks keep neighbouring texts from running
    // together, as "ab" with "c" and "a" with "bc" would otherwise give the same key.
    queueSlot_->showRow(queueSubtitle + '\n' + pill.text + '\n' + std::to_string(pill.enabled) +
                            std::to_string(static_cast<int>(pill.tone)),
                        [&] {
                            return new SRow(
                                text("实时翻译队列"), qt(queueSubtitle), false,
                                new DiagnosticsStatusPill(qt(pill.text), pill.enabled, pillTone(pill.tone)));
                        });

    const bool apertiumOn = model_.apertiumSwitchIsOn();
    const bool apertiumEnabled = model_.apertiumSwitchEnabled();
    const std::string apertiumSubtitle = model_.apertiumTranslationSubtitle();
    // Each flag is exactly one digit, so the subtitle can follow without a separator: on but
    // disabled gives "10" and then the text.
    apertiumSlot_->showRow(std::to_string(apertiumOn) + std::to_string(apertiumEnabled) + apertiumSubtitle, [&] {
        auto* toggle = new SwitchToggle(apertiumOn);
        toggle->setEnabled(apertiumEnabled);
        // The toggle is also the connection's context object, so the connection ends when the
        // toggle is destroyed with its row.
        connect(toggle, &SwitchToggle::clicked, toggle, [this, toggle](bool on) {
            model_.setApertiumTranslation(on);
            // The switch shows what the session stored, whatever the click asked for.
            toggle->setChecked(model_.apertiumSwitchIsOn());
        });
        return new SRow(text("离线翻译"), qt(apertiumSubtitle), false, toggle);
    });

    refreshTier();
}

void AdvancedPane::refreshTier() {
    AppSettings& settings = model_.environment().settings;
    const bool shown = model_.showDeveloperTier();
    tierHeader_->setExpanded(shown);
    animateFractionTo(*tierAnimation_, tierShown_, shown ? 1 : 0, isVisible());
    // Also applied here and not only on animation steps, so the tier takes its proper state even
    // when no step arrives.
    applyTierFraction();

    const DiagnosticsCaptureStatus capture = model_.captureStatus();
    captureStatusSlot_->showRow(capture.title + '\n' + capture.detail + std::to_string(capture.enabled), [&] {
        return new SRow(text("采集状态"), qt(capture.detail), false,
                        new DiagnosticsStatusPill(qt(capture.title), capture.enabled, std::nullopt));
    });

    const DiagnosticsLevel level = settings.diagnosticsLevel.get();
    // The level alone decides this row, as both the selected entry and the subtitle follow from
    // it.
    levelSlot_->showRow(std::to_string(rawValue(level)), [&] {
        auto* menu = new QComboBox;
        for (const DiagnosticsLevel item : allDiagnosticsLevels) menu->addItem(qt(title(item)));
        for (std::size_t i = 0; i < allDiagnosticsLevels.size(); ++i) {
            if (allDiagnosticsLevels[i] == level) menu->setCurrentIndex(static_cast<int>(i));
        }
        // activated is emitted for a choice by the user and not for setCurrentIndex(), so filling
        // the menu above cannot write to the setting.
        connect(menu, &QComboBox::activated, menu, [&settings](int index) {
            // Qt uses -1 for no entry, which must not reach the table as an index.
            if (index >= 0 && static_cast<std::size_t>(index) < allDiagnosticsLevels.size()) {
                settings.diagnosticsLevel = allDiagnosticsLevels[static_cast<std::size_t>(index)];
            }
        });
        return new SControlRow(text("日志等级"), qt(detailText(level)), valueWidth,
                               settingsMenuControl(menu, levelMenuWidth));
    });

    const bool expanded = model_.captureContentsExpanded();
    // The row has just two forms. Unfolded, it drops the hint to click and turns its arrow; the
    // detail rows are shown separately below.
    captureContentsSlot_->showRow(expanded ? "expanded" : "collapsed", [&] {
        auto* row = new SRow(text("采集内容"),
                             expanded ? std::nullopt : std::optional(text("诊断开启后会保存哪些文件(点按展开)")), false,
                             new SettingsSymbol(expanded ? "chevron.up" : "chevron.down", 12, Theme::txSecondary()));
        return new TapArea(row, [this] { model_.toggleCaptureContents(); });
    });
    captureContentsDetails_->setVisible(expanded);

    const bool listening = model_.isListening();
    const std::string clearSubtitle = model_.clearRecordingsSubtitle();
    // Listening is part of the key because the button's enabled state is set only when the row is
    // built; without it a session's start or end would not be reflected here.
    clearRecordingsSlot_->showRow(std::to_string(listening) + clearSubtitle, [&] {
        PushButton* clear = button("清空录音", PushButton::Kind::danger, std::nullopt, [this] {
            model_.requestClearRecordings();
        });
        clear->setEnabled(!listening);
        return new SControlRow(text("清理历史录音"), qt(clearSubtitle), valueWidth, clear);
    });

    // Refreshes can come while the question is still open; the test on alert_ keeps them from
    // putting up a second box.
    if (model_.confirmClearRecordings() && alert_ == nullptr) presentClearRecordingsAlert();
}

void AdvancedPane::applyTierFraction() {
    // Fully closed, the tier is hidden and not just squeezed to zero height, so its controls
    // cannot take the keyboard focus either.
    if (tierShown_ <= 0) {
        tier_->hide();
        return;
    }
    if (tierShown_ >= 1) {
        // Fully open, the limit is lifted, so the tier can still grow when texts wrap or the
        // detail rows unfold.
        tier_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // Wrapped texts make the height depend on the width, so the layout is asked for the
        // current width where it supports that. At a full height of 600 and a fraction of 0.25 the
        // limit becomes 150.
        const int full = tier_->hasHeightForWidth() ? tier_->heightForWidth(tier_->width()) : tier_->sizeHint().height();
        tier_->setMaximumHeight(static_cast<int>(std::lround(tierShown_ * full)));
    }
    tier_->show();
}

void AdvancedPane::presentClearRecordingsAlert() {
    auto* alert = new QMessageBox(QMessageBox::Warning, text("清空全部历史录音？"), text("清空全部历史录音？"),
                                  QMessageBox::NoButton, this);
    alert->setInformativeText(text("所有音频、原文和译文都会被删除，无法恢复。"));
    fitMessageBoxToText(*alert);
    QPushButton* deleteAll = alert->addButton(text("全部删除"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(text("取消"), QMessageBox::RejectRole);
    // Return and Escape both lead to cancelling, so the deletion takes a deliberate choice of the
    // other button.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // The box deletes itself once closed, which is why the finished handler has to reset alert_.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert_ = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert, deleteAll] {
        // With buttons added by hand the dialog's result code is not meaningful, so the clicked
        // button is compared. Anything but the delete button counts as a refusal.
        const bool confirmed = alert->clickedButton() == deleteAll;
        // Reset before the model gets the answer, since the answer can set off a refresh that
        // tests this pointer.
        alert_ = nullptr;
        model_.answerClearRecordings(confirmed);
    });
    // open() returns at once, so the refresh that led here runs to its end and the answer arrives
    // later through finished.
    alert->open();
}

QWidget* AdvancedPane::clearRecordingsRow() const { return clearRecordingsSlot_->row(); }

PushButton* AdvancedPane::clearRecordingsButton() const {
    // The cast relies on refreshTier() putting an SControlRow with a PushButton into this slot;
    // changing that row's type means changing this accessor too. An empty slot gives null.
    auto* row = static_cast<SControlRow*>(clearRecordingsSlot_->row());
    return row ? static_cast<PushButton*>(row->trailing()) : nullptr;
}

QWidget* AdvancedPane::recentActionRow() const { return recentSlot_->isVisibleTo(this) ? recentSlot_->row() : nullptr; }
QWidget* AdvancedPane::trueFreezeRow() const { return trueFreezeSlot_->row(); }
QWidget* AdvancedPane::freezeStableRow() const { return freezeStableSlot_->row(); }
QWidget* AdvancedPane::queueRow() const { return queueSlot_->row(); }

SwitchToggle* AdvancedPane::apertiumTranslationSwitch() const {
    return static_cast<SwitchToggle*>(static_cast<SRow*>(apertiumSlot_->row())->trailing());
}

QWidget* AdvancedPane::captureStatusRow() const { return captureStatusSlot_->row(); }
QWidget* AdvancedPane::levelRow() const { return levelSlot_->row(); }

// Looks for the menu by type among the row's descendants, so it does not depend on how
// settingsMenuControl() embeds it.
QComboBox* AdvancedPane::levelMenu() const { return levelSlot_->row()->findChild<QComboBox*>(); }

QWidget* AdvancedPane::captureContentsRow() const { return captureContentsSlot_->row(); }

}  // namespace lumenvale
