/*
 * Exercises the subtitle settings pane as real widgets and compares what the settings store holds,
 * what the rows show or paint, and what accessibility interfaces report. A test loads a store,
 * builds a pane over it together with the fixture's executor, compositor and sampler, and then
 * clicks, sends events or assigns options directly. What a control writes is expected in the store
 * at once. A change assigned to the store travels back to the rows through the executor, so
 * `runUntilIdle()` has to come before the rows are checked. Visibility, springs and screenshots
 * also need the pane shown and Qt's events processed.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>
#include <tuple>

#include "App/Settings/Views/ColorPicker/ColorWellBound.hpp"
#include "App/Settings/Views/ColorPicker/CustomColorPickerPopover.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SSliderRow.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Settings/Views/Controls/SettingsSlider.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Settings/Views/Subtitle/SubtitleLayoutModeOption.hpp"
#include "App/Settings/Views/Subtitle/SubtitleLayoutModePicker.hpp"
#include "App/Settings/Views/Subtitle/SubtitleLayoutModePreview.hpp"
#include "App/Settings/Views/Subtitle/SubtitlePane.hpp"
#include "App/Settings/Views/Subtitle/SubtitleToolbarVisibilityRow.hpp"
#include "App/Subtitle/SubtitleToolbarSettingsStore.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Settings/FakeScreenColorSampler.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Settings/Views/Subtitle/FakeDesktopCompositor.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class SubtitlePaneTests : public AppSettingsFixture {
protected:
    // A QWidget cannot be constructed before a QApplication exists, so the shared one is obtained
    // here, before a test body builds its pane.
    void SetUp() override { testing::qtTestApplication(); }

    // The caller owns the pane. As a local of the test body it is destroyed before the fixture's
    // executor, compositor and sampler that it was built with. The pane is sized but not shown:
    // tests that look at `isVisible()` or at animation call `show()` themselves.
    std::unique_ptr<SubtitlePane> makePane(AppSettings& store) {
        auto pane = std::make_unique<SubtitlePane>(SubtitlePane::Environment{store, executor, compositor, sampler});
        pane->resize(640, 900);
        return pane;
    }

    // The help line under the swap row is worded by layout mode, so tests read it to see that a
    // row outside the picker has followed a mode change.
    static QString swapLine(const SubtitlePane& pane) { return pane.swapOrderRow()->text()->subText()->text(); }

    // `grab()` renders a widget even when it is not on screen, and two grabs of the same state can
    // be compared pixel for pixel with `==`.
    static QImage image(QWidget& widget) { return widget.grab().toImage(); }

    // Queued work runs when a test calls `runUntilIdle()`, which lets a test look at the state
    // both before and after a store change is delivered.
    ManualExecutor executor;
    // Starts active, so the opacity row's notice is of interest just in the test that switches the
    // compositor off.
    testing::FakeDesktopCompositor compositor;
    testing::FakeScreenColorSampler sampler;
};

TEST_F(SubtitlePaneTests, TheCardsWriteTheModeAndEverythingFollowsAChangeMadeElsewhere) {
    // Translation is off: bilingual comparison is still offered and stored as chosen.
    AppSettings& store = load({{"translationBackend", DefaultsValue(std::string("关闭"))},
                               {"subtitleLayoutMode", DefaultsValue(std::string("lyrics"))}});
    auto pane = makePane(store);
    SubtitleLayoutModePicker* picker = pane->layoutPicker();
    // Fixes the order the rest of the test indexes by: card 0 is lyrics, card 1 is bilingual
    // comparison.
    ASSERT_EQ(picker->options()[0]->mode(), SubtitleLayoutMode::lyrics);
    EXPECT_EQ(picker->badgeText(), "分区");
    EXPECT_EQ(swapLine(*pane), "关闭时原文区在上；开启后译文区在上。");

    picker->options()[1]->click();
    // The store, badge, selection, check marks and accessible state are all read before the
    // executor runs: the picker updates itself on a click rather than waiting for the store's
    // notice to come round.
    EXPECT_EQ(store.subtitleLayoutMode.get(), SubtitleLayoutMode::bilingualCompare);
    EXPECT_EQ(picker->badgeText(), "双语对照");
    EXPECT_TRUE(picker->options()[1]->isSelected());
    EXPECT_FALSE(picker->options()[0]->isSelected());
    // The pane is never shown in this test, so `isVisible()` would be false for both marks.
    // `isVisibleTo(card)` asks instead whether the mark would show if its card did.
    EXPECT_TRUE(picker->options()[1]->checkMark()->isVisibleTo(picker->options()[1]));
    EXPECT_FALSE(picker->options()[0]->checkMark()->isVisibleTo(picker->options()[0]));
    // A screen reader meets the cards as radio buttons named by their titles, the chosen one checked.
    for (const auto& [card, name, chosen] : {std::tuple{picker->options()[0], "分区", false},
                                            std::tuple{picker->options()[1], "双语对照", true}}) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(card);
        EXPECT_EQ(node->role(), QAccessible::RadioButton);
        EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(name));
        EXPECT_FALSE(node->text(QAccessible::Description).isEmpty());
        EXPECT_EQ(node->state().checked, chosen) << name;
    }
    EXPECT_EQ(picker->subtitleText()->text(), "每句原文和译文成组显示，适合会议复盘和学习。");
    // The swap row is not part of the picker and learns of the new mode through the executor, so
    // its line is checked after this call.
    executor.runUntilIdle();
    EXPECT_EQ(swapLine(*pane), "关闭时原文在上；开启后译文在上。");

    // The same card again writes the same mode again.
    const auto writes = writesTo("subtitleLayoutMode").size();
    // The stored value is already bilingual, so reading it back could not tell a repeated write
    // from none. Counting the recorded writes can: the earlier click is in `writes`, and this one
    // must add exactly one more.
    picker->options()[1]->click();
    EXPECT_EQ(writesTo("subtitleLayoutMode").size(), writes + 1);

    // The subtitle window's layout button writes the store directly.
    store.subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    // Nothing has touched the picker this time, so badge, selection and swap line can change just
    // by following the store.
    executor.runUntilIdle();
    EXPECT_EQ(picker->badgeText(), "分区");
    EXPECT_TRUE(picker->options()[0]->isSelected());
    EXPECT_EQ(swapLine(*pane), "关闭时原文区在上；开启后译文区在上。");
}

// Runs with the stored defaults, under which card 1, bilingual comparison, is the chosen one; the
// ASSERT on `chosen` guards that, since the hover expectations depend on which card is selected.
TEST_F(SubtitlePaneTests, HoverBrightensOnlyTheUnchosenCardAndTheMiniaturesIgnoreTheCaptionOrder) {
    AppSettings& store = load();
    auto pane = makePane(store);
    pane->show();
    SubtitleLayoutModeOption* chosen = pane->layoutPicker()->options()[1];
    SubtitleLayoutModeOption* other = pane->layoutPicker()->options()[0];
    ASSERT_TRUE(chosen->isSelected());

    for (SubtitleLayoutModeOption* card : {chosen, other}) {
        const QImage before = image(*card);
        // Enter and Leave events are sent straight to the card, so the hover state does not depend
        // on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(card, &enter);
        EXPECT_TRUE(card->isHovered());
        // Both sides are booleans: for the chosen card the picture must stay equal (true == true),
        // for the other it must differ (false == false).
        EXPECT_EQ(image(*card) == before, card == chosen);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(card, &leave);
        // The picture must return exactly to the one taken before the hover, so no trace of it is
        // left for the second card or the later image checks.
        EXPECT_EQ(image(*card), before);
    }

    // On screen, a new choice springs to its frame; the labels and the store change at once.
    other->click();
    EXPECT_EQ(store.subtitleLayoutMode.get(), SubtitleLayoutMode::lyrics);
    // Read straight after the click, before any events are processed. A change that jumped would
    // already show 1.0 and 0.0 here; a spring is still on its way between them.
    EXPECT_LT(other->shownSelection(), 1.0);
    EXPECT_GT(chosen->shownSelection(), 0.0);
    QElapsedTimer waited;
    waited.start();
    // The spring advances while Qt's events are processed, so the loop pumps them until both cards
    // rest exactly at 1.0 and 0.0. After 20 seconds it gives up, and the two checks below then
    // fail instead of the test hanging.
    while ((other->shownSelection() != 1.0 || chosen->shownSelection() != 0.0) && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(other->shownSelection(), 1.0);
    EXPECT_EQ(chosen->shownSelection(), 0.0);
    // The choice goes back to bilingual comparison, and its frame is allowed to finish before the
    // miniatures are photographed.
    chosen->click();
    executor.runUntilIdle();
    waited.restart();
    while (chosen->shownSelection() != 1.0 && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    const QImage lyrics = image(*other->preview());
    const QImage bilingual = image(*chosen->preview());
    // The miniatures must differ from one another first; otherwise two blank or identical drawings
    // would also pass the unchanged checks after the swap.
    EXPECT_NE(lyrics, bilingual);
    pane->swapOrderToggle()->click();
    executor.runUntilIdle();
    // Without proof that the toggle really wrote the option, unchanged miniatures would say
    // nothing about ignoring the caption order.
    ASSERT_TRUE(store.swapCaptionOrder.get());
    EXPECT_EQ(image(*other->preview()), lyrics);
    EXPECT_EQ(image(*chosen->preview()), bilingual);
}

// Walks the eight switches, leaving every one off, and then resets. It covers both directions of a
// switch because some rows may start on and others off.
TEST_F(SubtitlePaneTests, EachToolbarRowSwitchesItsOwnButtonAndAllMayBeOff) {
    AppSettings& store = load();
    auto pane = makePane(store);
    // The table is in the order of `toolbarRows()`, and the loop pairs the two by index. It holds
    // pointers to the store's own options, so each `get()` reads the live value and not a copy
    // from before the click.
    const std::vector<std::pair<const char*, AppSettings::Option<bool>*>> expected = {
        {"排版模式", &store.showLayoutModeInSubtitleToolbar},  {"上下交换", &store.showSwapCaptionOrderInSubtitleToolbar},
        {"复制双语字幕", &store.showCopyBilingualInSubtitleToolbar}, {"复制原文", &store.showCopyOriginalInSubtitleToolbar},
        {"清空字幕", &store.showClearSubtitlesInSubtitleToolbar}, {"窗口置顶", &store.showPinWindowInSubtitleToolbar},
        {"历史记录", &store.showHistoryInSubtitleToolbar},       {"设置", &store.showSettingsInSubtitleToolbar},
    };
    const auto& rows = pane->toolbarRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SubtitleToolbarVisibilityRow* row = rows[index];
        AppSettings::Option<bool>& option = *expected[index].second;
        EXPECT_EQ(row->label()->text(), expected[index].first);
        // A screen reader hears the switch with its section: it shows a button of the toolbar.
        QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(row->toggle());
        EXPECT_EQ(toggle->text(QAccessible::Name), QString::fromUtf8(expected[index].first));
        EXPECT_EQ(toggle->text(QAccessible::Description), QStringLiteral("字幕窗口工具栏"));
        // The expectations are built from the starting value, so a row may begin either way. One
        // that starts off must end on with primary colours; one that starts on must end off, with
        // a tertiary icon and a secondary label.
        const bool before = option.get();
        EXPECT_EQ(row->toggle()->isChecked(), before);
        row->toggle()->click();
        EXPECT_EQ(option.get(), !before) << expected[index].first;
        EXPECT_EQ(row->iconColor(), before ? Theme::txTertiary() : Theme::txPrimary()) << expected[index].first;
        EXPECT_EQ(row->label()->palette().color(QPalette::WindowText),
                  before ? Theme::txSecondary() : Theme::txPrimary());
        // A row that started off is on after its first click and is clicked once more; one that
        // started on is already off and is left alone. Every option therefore ends false.
        if (option.get()) row->toggle()->click();
    }
    // With all eight off together, this shows that the pane does not hold on to a last remaining
    // button.
    for (const auto& [label, option] : expected) EXPECT_FALSE(option->get()) << label;

    // The reset brings the pin and settings buttons back, and the rows show it.
    pane->resetButton()->click();
    executor.runUntilIdle();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // Indices follow the table above: 5 is 窗口置顶 and 7 is 设置. The other six must stay off after
        // the reset.
        EXPECT_EQ(rows[index]->toggle()->isChecked(), index == 5 || index == 7) << index;
    }
}

// Joins the pane and the toolbar's own settings store over the same `AppSettings`, so a click in
// one has to reach the other through the shared options and executor.
TEST_F(SubtitlePaneTests, TheSubtitleToolbarFollowsARowTurnedOff) {
    AppSettings& store = load();
    // Turned on before the toolbar store is built, and asserted below, so that the final false is
    // a change caused by the click and not the starting state.
    store.showCopyOriginalInSubtitleToolbar = true;
    SubtitleToolbarSettingsStore toolbar(store, executor);
    auto pane = makePane(store);
    ASSERT_TRUE(toolbar.state.get().showCopyOriginal);
    // Row 3 is 复制原文, the switch for `showCopyOriginalInSubtitleToolbar`.
    pane->toolbarRows()[3]->toggle()->click();
    executor.runUntilIdle();
    EXPECT_FALSE(toolbar.state.get().showCopyOriginal);
}

TEST_F(SubtitlePaneTests, ConditionalRowsHideWithTheirDividerAndKeepTheirValue) {
    AppSettings& store = load();
    // Both values are set before the pane exists. Finding 200 and 1.2 again at the end shows that
    // hiding and showing the rows did not rewrite them.
    store.smoothPaceMS = 200;
    store.softCaptionStableSeconds = 1.2;
    auto pane = makePane(store);
    // `isVisible()` is false for any child of a window that is not shown, so the pane must be on
    // screen for the checks below to mean anything.
    pane->show();
    EXPECT_EQ(pane->smoothPaceRow()->valueText(), "200ms");
    EXPECT_EQ(pane->softCaptionStableRow()->valueText(), "1.20s");

    struct Case {
        SwitchToggle* toggle;
        SSliderRow* row;
        QWidget* divider;
    };
    // Each case ties a switch to the slider row it governs and to that row's divider. The same
    // round trip, on to off to on, is run for both.
    for (const Case& c : {Case{pane->smoothStreamingToggle(), pane->smoothPaceRow(), pane->smoothPaceDivider()},
                          Case{pane->softCaptionToggle(), pane->softCaptionStableRow(),
                               pane->softCaptionStableDivider()}}) {
        ASSERT_TRUE(c.toggle->isChecked());
        EXPECT_TRUE(c.row->isVisible() && c.divider->isVisible());
        c.toggle->click();
        // The negated `||` demands that neither is visible. A divider left behind after its row
        // has gone would fail here, just as a missing one fails the `&&` checks.
        EXPECT_FALSE(c.row->isVisible() || c.divider->isVisible());
        c.toggle->click();
        EXPECT_TRUE(c.row->isVisible() && c.divider->isVisible());
    }
    EXPECT_EQ(store.smoothPaceMS.get(), 200);
    EXPECT_DOUBLE_EQ(store.softCaptionStableSeconds.get(), 1.2);
    EXPECT_EQ(pane->smoothPaceRow()->valueText(), "200ms");
    EXPECT_EQ(pane->softCaptionStableRow()->valueText(), "1.20s");

    // Merging bilingual rows stays offered in the lyrics layout.
    store.subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    executor.runUntilIdle();
    // The mode was changed in the store, so this is checked after the executor has run; a row that
    // hid or was disabled for the lyrics layout would have done so by now.
    EXPECT_TRUE(pane->mergeBilingualRowsToggle()->isVisible() && pane->mergeBilingualRowsToggle()->isEnabled());
    pane->mergeBilingualRowsToggle()->click();
    EXPECT_TRUE(store.mergeBilingualRows.get());
}

// Every option is first moved to a chosen value, so that after one click each is seen either
// restored or kept. The store is checked straight after the click, the rows after the executor has
// run.
TEST_F(SubtitlePaneTests, TheResetRestoresTheLookAndLeavesTheTuningAlone) {
    AppSettings& store = load();
    store.subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    store.swapCaptionOrder = true;
    store.subtitleBottomPadding = 250;
    store.subtitleReviewAutoReturnSeconds = 5;
    store.highlightChanges = false;
    store.highlightColorHex = 0x123456;
    store.sourceFontSize = 22;
    store.translationFontSize = 96;
    store.sourceFontColorHex = 0x111111;
    store.translationFontColorHex = 0x222222;
    store.bgColorHex = 0x333333;
    store.bgOpacity = 40;
    store.showHistoryInSubtitleToolbar = true;
    store.showPinWindowInSubtitleToolbar = false;
    store.smoothStreaming = false;
    store.smoothPaceMS = 300;
    store.compactToolbar = true;
    store.softCaptionEnabled = false;
    store.softCaptionStableSeconds = 0.9;
    store.mergeBilingualRows = true;
    auto pane = makePane(store);
    // A size missing from the menu leaves it without a selection, rather than showing some nearby
    // size that the store does not hold. 96 is offered, so the other menu shows it.
    EXPECT_EQ(pane->sourceSizeMenu()->currentIndex(), -1);  // 22 is not offered
    EXPECT_EQ(pane->translationSizeMenu()->currentText(), "96");
    EXPECT_EQ(pane->bottomPaddingRow()->valueText(), "250px");
    EXPECT_EQ(pane->opacityRow()->valueText(), "40%");

    pane->resetButton()->click();
    // These reads come before `runUntilIdle()`: the reset writes the store synchronously, and just
    // the rows have to wait for the notices.
    EXPECT_EQ(store.subtitleLayoutMode.get(), SubtitleLayoutMode::bilingualCompare);
    EXPECT_FALSE(store.swapCaptionOrder.get());
    EXPECT_EQ(store.subtitleBottomPadding.get(), 100);
    EXPECT_EQ(store.subtitleReviewAutoReturnSeconds.get(), 30);
    EXPECT_TRUE(store.highlightChanges.get());
    EXPECT_EQ(store.highlightColorHex.get(), 0x21BB54u);
    EXPECT_EQ(store.sourceFontSize.get(), 24);
    EXPECT_EQ(store.translationFontSize.get(), 20);
    EXPECT_EQ(store.sourceFontColorHex.get(), 0xF2F2F4u);
    EXPECT_EQ(store.translationFontColorHex.get(), 0xF2F2F4u);
    EXPECT_EQ(store.bgColorHex.get(), 0u);
    EXPECT_EQ(store.bgOpacity.get(), 100);
    EXPECT_FALSE(store.showHistoryInSubtitleToolbar.get());
    EXPECT_TRUE(store.showPinWindowInSubtitleToolbar.get());
    // The six tuning options keep their values.
    EXPECT_FALSE(store.smoothStreaming.get());
    EXPECT_EQ(store.smoothPaceMS.get(), 300);
    EXPECT_TRUE(store.compactToolbar.get());
    EXPECT_FALSE(store.softCaptionEnabled.get());
    EXPECT_DOUBLE_EQ(store.softCaptionStableSeconds.get(), 0.9);
    EXPECT_TRUE(store.mergeBilingualRows.get());

    executor.runUntilIdle();
    // The size menu had no selection while 22 was stored; 24 is offered, so it must recover one
    // now.
    EXPECT_EQ(pane->sourceSizeMenu()->currentText(), "24");
    EXPECT_EQ(pane->translationSizeMenu()->currentText(), "20");
    EXPECT_EQ(pane->bottomPaddingRow()->valueText(), "100px");
    EXPECT_EQ(pane->reviewDelayRow()->valueText(), "30s");
    EXPECT_EQ(pane->opacityRow()->valueText(), "100%");
    EXPECT_TRUE(pane->highlightToggle()->isChecked());
    EXPECT_FALSE(pane->swapOrderToggle()->isChecked());
    EXPECT_EQ(pane->layoutPicker()->badgeText(), "双语对照");
    // The help line states the default the reset restored.
    EXPECT_TRUE(pane->bottomPaddingRow()->subText()->text().contains("默认 100px"));
}

// Uses the controls as a person would and reads the stored values back, including at the ends of
// the slider tracks, then checks what the colour wells are called and paint.
TEST_F(SubtitlePaneTests, MenusAndSlidersWriteTheirOptions) {
    AppSettings& store = load();
    store.sourceFontSize = 22;
    auto pane = makePane(store);
    pane->show();
    QComboBox* menu = pane->sourceSizeMenu();
    ASSERT_EQ(menu->count(), 16);
    EXPECT_EQ(menu->currentIndex(), -1);
    menu->setCurrentIndex(2);
    // `setCurrentIndex` does not emit `activated`, which Qt reserves for a choice made by the
    // user. The test emits it itself, and index 2 must then store size 16, replacing the 22 that
    // the menu could not show.
    Q_EMIT menu->activated(2);
    EXPECT_EQ(store.sourceFontSize.get(), 16);

    // What a screen reader reads aloud of the captions: both by default, one of them by choice, and the menu follows
    // a change made elsewhere.
    QComboBox* readAloud = pane->readAloudMenu();
    ASSERT_EQ(readAloud->count(), 3);
    EXPECT_EQ(readAloud->currentText(), QStringLiteral("原文和译文"));
    // Named by its row, with the choice leading its description: Qt's bridge drops a combo box's value.
    QAccessibleInterface* readAloudNode = QAccessible::queryAccessibleInterface(readAloud);
    EXPECT_EQ(readAloudNode->text(QAccessible::Name), QStringLiteral("屏幕阅读器朗读"));
    EXPECT_TRUE(readAloudNode->text(QAccessible::Description).startsWith(QStringLiteral("原文和译文，")))
        << readAloudNode->text(QAccessible::Description).toStdString();
    // Index 2 is the translation alone; as with the size menu, the signal has to be emitted by
    // hand for the choice to count as the user's.
    readAloud->setCurrentIndex(2);
    Q_EMIT readAloud->activated(2);
    EXPECT_EQ(store.captionReadAloud.get(), CaptionReadAloud::translation);
    store.captionReadAloud = CaptionReadAloud::original;
    executor.runUntilIdle();
    EXPECT_EQ(readAloud->currentText(), QStringLiteral("原文"));

    // Ends of the review delay's track: the store sees 1 and 60 only.
    SettingsSlider* delay = pane->reviewDelayRow()->slider();
    // The press lands 40 pixels left of the slider, so the position must be clamped to the low
    // end: 1, not zero or a negative delay.
    testing::press(delay, QPointF(-40, 12));
    testing::release(delay, QPointF(-40, 12));
    EXPECT_EQ(store.subtitleReviewAutoReturnSeconds.get(), 1);
    // The same 40 pixels beyond the right edge must stop at the top of the range, 60.
    testing::press(delay, QPointF(delay->width() + 40, 12));
    testing::release(delay, QPointF(delay->width() + 40, 12));
    EXPECT_EQ(store.subtitleReviewAutoReturnSeconds.get(), 60);
    executor.runUntilIdle();
    EXPECT_EQ(pane->reviewDelayRow()->valueText(), "60s");

    SettingsSlider* pace = pane->smoothPaceRow()->slider();
    // Past the right end again: the pace's range stops at 320.
    testing::press(pace, QPointF(pace->width() + 40, 12));
    testing::release(pace, QPointF(pace->width() + 40, 12));
    EXPECT_EQ(store.smoothPaceMS.get(), 320);

    // Each colour well says what it colours, the background's too, whose row says only 颜色.
    for (const auto& [well, name] :
         {std::pair{pane->highlightColorWell(), "高亮字幕颜色"}, std::pair{pane->sourceColorWell(), "原文字体颜色"},
          std::pair{pane->translationColorWell(), "译文字体颜色"}, std::pair{pane->backgroundColorWell(), "背景颜色"}})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(well)->text(QAccessible::Name), QString::fromUtf8(name));

    // A stored colour with high bits shows as its 24-bit colour; the swatch paints it.
    store.bgColorHex = 0xFF123456;
    executor.runUntilIdle();
    const QImage swatch = image(*pane->backgroundColorWell());
    // The centre is sampled to stay clear of the well's edge, and `rgb()` carries alpha in its top
    // byte, so that byte is masked off before comparing.
    const QColor centre = swatch.pixelColor(swatch.width() / 2, swatch.height() / 2);
    EXPECT_EQ(centre.rgb() & 0xFFFFFFu, 0x123456u);
}

TEST_F(SubtitlePaneTests, HelpLinesStateTheDefaultsTheStoreDeclares) {
    AppSettings& store = load();
    // Values away from the defaults: a help line must not follow the current value either.
    store.subtitleBottomPadding = 240;
    store.subtitleReviewAutoReturnSeconds = 7;
    store.softCaptionStableSeconds = 0.9;
    auto pane = makePane(store);
    // The expected text is built from `initial()`, the default each option declares, so the test
    // still holds if a default is changed and fails if a help line has the number written into it.
    // The last entry is formatted with two decimals, as the row's value is.
    const struct {
        SSliderRow* row;
        QString stated;
    } rows[] = {
        {pane->bottomPaddingRow(), QStringLiteral("默认 %1px；").arg(store.subtitleBottomPadding.initial())},
        {pane->reviewDelayRow(), QStringLiteral("默认 %1s。").arg(store.subtitleReviewAutoReturnSeconds.initial())},
        {pane->softCaptionStableRow(),
         QStringLiteral("默认 %1s。").arg(store.softCaptionStableSeconds.initial(), 0, 'f', 2)},
    };
    for (const auto& entry : rows) {
        // A row without a help line ends the test here instead of dereferencing a null pointer on
        // the next line.
        ASSERT_NE(entry.row->subText(), nullptr);
        EXPECT_TRUE(entry.row->subText()->text().contains(entry.stated))
            << entry.row->subText()->text().toStdString() << " lacks " << entry.stated.toStdString();
    }
}

// Returns a parentless frame that the caller must own. Adding `content` to the layout makes it a
// child of the frame, so deleting the frame deletes the content too; callers therefore create the
// pane with plain `new` and keep a smart pointer to the frame alone. The height of 10 is
// provisional, and both callers resize it.
QWidget* darkBackground(QWidget* content, int width) {
    auto* frame = new QWidget;
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, Theme::bgWindow());
    frame->setPalette(palette);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    frame->resize(width, 10);
    return frame;
}

// Pixels of the row's grab close to the warning colour of its notice.
int warningPixels(QWidget& row) {
    const QImage grab = row.grab().toImage();
    const QColor warning = Theme::warning();
    int count = 0;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            const QColor seen = grab.pixelColor(x, y);
            // Each channel may be off by up to 39, so a warning channel of 200 accepts 161 to 239.
            // That counts the softened edges of antialiased glyphs as well as their solid parts.
            if (std::abs(seen.red() - warning.red()) < 40 && std::abs(seen.green() - warning.green()) < 40 &&
                std::abs(seen.blue() - warning.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(SubtitlePaneTests, WithoutACompositorTheOpacityRowSaysWhyAndFollowsItsArrivalAndDeparture) {
    AppSettings& store = load();
    // Switched off before the pane is built, so the first state checked comes from construction;
    // arrival and departure are tested afterwards on the same pane.
    compositor.setActive(false);
    auto* pane = new SubtitlePane({store, executor, compositor, sampler});
    std::unique_ptr<QWidget> frame(darkBackground(pane, 620));
    frame->resize(620, 900);
    frame->show();
    SSliderRow* row = pane->opacityRow();
    // The executor goes first, since its work may show or hide the notice. Qt then gets several
    // rounds of events, because one layout pass can post requests for another and the geometry
    // checks need the final sizes.
    const auto settle = [&] {
        executor.runUntilIdle();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    settle();
    ASSERT_NE(row->notice(), nullptr);
    EXPECT_TRUE(row->notice()->isVisible());
    EXPECT_TRUE(row->notice()->text().contains(QStringLiteral("合成器")));
    // Under the slider, wholly inside the row, drawn in the warning colour.
    EXPECT_GE(row->notice()->geometry().top(), row->slider()->geometry().bottom());
    EXPECT_TRUE(row->rect().contains(row->notice()->geometry()));
    // Being visible does not prove that text was painted in the right colour, so the pixels are
    // counted. The matching check for the active compositor expects none at all.
    EXPECT_GT(warningPixels(*row), 40);
    // Kept as a reference: the row must shrink below this once the notice goes, and come back to
    // exactly this height when it returns.
    const int heightWithNotice = row->height();
    // Scrolled to, the whole notice is on the pane.
    pane->ensureWidgetVisible(row->notice());
    settle();
    // The notice's rectangle is mapped into the viewport's coordinates, because its own geometry
    // is relative to its parent and ignores how far the pane is scrolled.
    EXPECT_TRUE(pane->viewport()->rect().contains(
        QRect(row->notice()->mapTo(pane->viewport(), QPoint()), row->notice()->size())));
    EXPECT_TRUE(testing::saveScreenshots(*frame, "subtitle-pane-no-compositor"));

    compositor.setActive(true);
    settle();
    EXPECT_FALSE(row->notice()->isVisible());
    EXPECT_LT(row->height(), heightWithNotice);
    EXPECT_EQ(warningPixels(*row), 0);

    compositor.setActive(false);
    settle();
    EXPECT_TRUE(row->notice()->isVisible());
    EXPECT_EQ(row->height(), heightWithNotice);
}

TEST_F(SubtitlePaneTests, Screenshots) {
    AppSettings& store = load();
    auto* pane = new SubtitlePane({store, executor, compositor, sampler});
    std::unique_ptr<QWidget> frame(darkBackground(pane, 620));
    // Brings the pane to rest before saving: deliver store changes, size the frame to the content,
    // show it, let the springs end, then grab. Saving earlier could catch a half-drawn selection.
    const auto shoot = [&](const std::string& name) {
        executor.runUntilIdle();
        // The height comes from the scrolled content, with 4 pixels to spare, so the picture holds
        // the whole pane and not just the part a viewport would show.
        frame->resize(620, pane->widget()->sizeHint().height() + 4);
        frame->show();
        // Let a changed choice finish its spring.
        QElapsedTimer waited;
        waited.start();
        const auto settled = [&] {
            // At rest means 1.0 for the selected card and 0.0 for the other; a single card still
            // moving keeps the wait going, up to 20 seconds.
            for (SubtitleLayoutModeOption* card : pane->layoutPicker()->options()) {
                if (card->shownSelection() != (card->isSelected() ? 1.0 : 0.0)) return false;
            }
            return true;
        };
        while (!settled() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pane->widget()->adjustSize();
        EXPECT_TRUE(testing::saveScreenshots(*frame, name));
    };
    shoot("subtitle-pane-bilingual");
    // The mode change gives the cards a spring to finish, and turning off smooth streaming and
    // soft captions hides their slider rows, so this picture shows the shorter pane.
    store.subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    store.smoothStreaming = false;
    store.softCaptionEnabled = false;
    store.showHistoryInSubtitleToolbar = true;
    shoot("subtitle-pane-lyrics-rows-hidden");

    SubtitleLayoutModeOption* other = pane->layoutPicker()->options()[1];
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Lyrics is stored by now, so card 1 is the unchosen one, the card that brightens under the
    // pointer.
    QApplication::sendEvent(other, &enter);
    EXPECT_TRUE(testing::saveScreenshots(*pane->layoutPicker(), "subtitle-pane-picker-hovered"));
}

}  // namespace
}  // namespace lumenvale
