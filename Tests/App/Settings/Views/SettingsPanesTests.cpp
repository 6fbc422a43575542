/*
 * Drives the Advanced, General and About panes through their buttons, menu, switches and sliders,
 * and checks the stored settings, the texts of the rows and what the fakes recorded. Each fixture
 * has a makePane that builds a shown pane over fakes and manual executors. Work posted to those
 * executors waits until a test drains them, through settle() or runUntilIdle(), so a test acts,
 * drains and then looks. Several tests also save pictures on the way.
 */
#include <QAccessible>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Settings/Views/About/AboutPane.hpp"
#include "App/Settings/Views/Advanced/AdvancedPane.hpp"
#include "App/Settings/Views/Advanced/DeveloperTierHeader.hpp"
#include "App/Settings/Views/Controls/SControlRow.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SSliderRow.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Settings/Views/Controls/SettingsSlider.hpp"
#include "App/Settings/Views/Controls/SettingsSymbol.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Settings/Views/General/GeneralPane.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Desktop/FakeClipboard.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Preferences/PermissionsTestSupport.hpp"
#include "Tests/App/Settings/AdvancedPaneTestRig.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtDescendants.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using testing::FakeClipboard;
using testing::FakeSettingsLiveSession;
using testing::FakeDesktopOpener;

using testing::descendant;

// The row's explanation, none for a one-line row.
std::optional<std::string> subOf(QWidget* row) {
    // A row without a WrappingText gives nullopt, not an empty string. Tests compare with nullopt
    // to show that an explanation is gone.
    const auto* text = descendant<WrappingText>(row);
    if (text == nullptr) return std::nullopt;
    return text->text().toStdString();
}

// On the settings window's dark backdrop; also under /tmp, where the pictures are looked at.
void saveForReview(QWidget& widget, const std::string& name) {
    // The fill and the palette stay on the widget after the call, so later grabs in the same test
    // have this backdrop too.
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    widget.setPalette(palette);
    // Lets pending layout and style events run first, so that the picture shows the widget as it
    // has settled.
    QApplication::processEvents();
    EXPECT_TRUE(testing::saveScreenshots(widget, name));
    widget.grab().save(QString::fromStdString("/tmp/panes-" + name + ".png"));
}

// The pane posts to `main` and `worker`, which run nothing by themselves. A test can therefore
// change the session while a question is still open and decide when the pane hears of it.
class AdvancedPaneTests : public AppSettingsFixture {
protected:
    // The constructor comes before the base fixture's SetUp and before the test body, so the
    // application object exists before the first widget.
    AdvancedPaneTests() { testing::qtTestApplication(); }

    std::unique_ptr<AdvancedPane> makePane() {
        // Has to come first: `settings` is dereferenced for the pane's environment just below.
        load();
        // The environment refers to members of this fixture, so the pane must not outlive the
        // test. The action that does nothing, the lookup that finds nothing and the fixed language
        // and time zone keep the result the same on each machine.
        auto pane = std::make_unique<AdvancedPane>(
            rig.environment(*settings, main),
            DiagnosticsStorageSettingsSection::Environment{
                main, worker, notifications, opener, clipboard, base.path(), [] {},
                [](std::string_view) { return std::optional<std::string>(); }, {"zh-Hans-CN", "UTC"}});
        pane->resize(640, 900);
        pane->show();
        settle();
        return pane;
    }

    // Clicks the tier's header and waits until the tier has opened or folded all the way.
    void toggleTier(AdvancedPane& pane) {
        // Read before the click, which flips the model's flag: an open tier has the target 0, a
        // folded one 1. Read afterwards, it would wait for the state the tier is leaving.
        const double target = pane.model().showDeveloperTier() ? 0 : 1;
        pane.tierHeader()->click();
        // tierShown runs between 0 and 1 while the tier moves, and the exact comparison holds at
        // the end of the movement. The settle() after it lays out the rows at their final place.
        EXPECT_TRUE(testing::processEventsUntil([&] { return pane.tierShown() == target; }));
        settle();
    }

    // Runs Qt's events and both executors in turn until a round finds nothing to run. If worker
    // work posts back to `main`, the next round picks it up and a later one counts 0 and stops.
    // C++ leaves open which executor of the sum runs first, so a single round would not do. Ten
    // rounds are the limit, so work that keeps posting itself cannot hang the test.
    void settle() {
        for (int round = 0; round < 10; ++round) {
            QApplication::processEvents();
            if (main.runUntilIdle() + worker.runUntilIdle() == 0) break;
        }
        // Handles the events raised by the last executor work when all ten rounds were used.
        QApplication::processEvents();
    }

    ManualExecutor main;
    ManualExecutor worker;
    NotificationCenter notifications;
    FakeDesktopOpener opener;
    TemporaryFolder base;
    testing::AdvancedPaneTestRig rig;
    // This reference and the three below are aliases into `rig`. Members are initialised in the
    // order of their declaration, so `rig` has to stay above them.
    FakeSettingsLiveSession& live = rig.live;
    FakeClipboard& clipboard = rig.clipboard;
    std::vector<RecognitionOption>& options = rig.options;
    int& deletions = rig.deletions;
};

TEST_F(AdvancedPaneTests, TheTierStartsFoldedAndItsHeaderAndDisclosureToggle) {
    auto pane = makePane();
    // isVisibleTo tells whether the tier would show whenever the pane does, so the answer rests on
    // the tier's own folding and not on the window's state.
    EXPECT_FALSE(pane->tier()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->tierHeader()->chevron()->symbol(), "chevron.right");
    saveForReview(*pane, "advanced-collapsed");

    pane->tierHeader()->click();
    EXPECT_EQ(pane->tierHeader()->chevron()->symbol(), "chevron.down") << "at once, before the tier has opened";
    // The header changes at the click, but the tier opens over later events, hence the wait before
    // its contents are looked at.
    EXPECT_TRUE(testing::processEventsUntil([&] { return pane->tierShown() == 1; }));
    EXPECT_TRUE(pane->tier()->isVisibleTo(pane.get()));

    EXPECT_EQ(subOf(pane->captureContentsRow()), std::string("诊断开启后会保存哪些文件(点按展开)"));
    EXPECT_EQ(descendant<SettingsSymbol>(pane->captureContentsRow())->symbol(), "chevron.down");
    EXPECT_FALSE(pane->captureContentsDetails()->isVisibleTo(pane.get()));
    // The opened tier lays its rows out in later events: click the row once it has its size.
    settle();
    QWidget* row = pane->captureContentsRow();
    const QPointF inside(20, row->height() / 2.0);
    testing::press(row, inside);
    testing::release(row, inside);
    settle();
    // Once unfolded, the row drops its hint altogether, so there is no WrappingText left to find.
    EXPECT_EQ(subOf(pane->captureContentsRow()), std::nullopt);
    EXPECT_EQ(descendant<SettingsSymbol>(pane->captureContentsRow())->symbol(), "chevron.up");
    EXPECT_TRUE(pane->captureContentsDetails()->isVisibleTo(pane.get()));
    pane->resize(640, 2200);
    settle();
    saveForReview(*pane, "advanced-tier-open");
    saveForReview(*pane->tier(), "advanced-tier-groups");

    // Folding the tier keeps the disclosure's state.
    toggleTier(*pane);
    EXPECT_FALSE(pane->tier()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->tierHeader()->chevron()->symbol(), "chevron.right");
    toggleTier(*pane);
    // Both the model's flag and the widget are checked, because a rebuilt tier could keep the one
    // and lose the other.
    EXPECT_TRUE(pane->model().captureContentsExpanded());
    EXPECT_TRUE(pane->captureContentsDetails()->isVisibleTo(pane.get()));
}

TEST_F(AdvancedPaneTests, TheTextsNameTheRecogniserThisBuildRuns) {
    auto pane = makePane();
    toggleTier(*pane);
    // Every text of the pane as it reads on screen, the opened tier's included.
    QStringList shown;
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        // Leaves out what is folded away. The capture contents stay closed in this test, so their
        // texts are not looked at.
        if (!widget->isVisibleTo(pane.get())) continue;
        if (const auto* label = dynamic_cast<QLabel*>(widget)) shown << label->text();
        if (const auto* text = dynamic_cast<WrappingText*>(widget)) shown << text->text();
    }
    for (const QString& text : shown) {
        // This looks for the word anywhere inside a text. The list's contains() further down is
        // stricter: one whole text has to equal the string.
        EXPECT_FALSE(text.contains(QStringLiteral("Apple"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Codex"))) << text.toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("pocketsphinx 识别引擎"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("pocketsphinx 历史精修")));
}

TEST_F(AdvancedPaneTests, ALevelChoiceChangesItsExplanationAndTheCaptureStatusAtOnce) {
    auto pane = makePane();
    toggleTier(*pane);
    QComboBox* menu = pane->levelMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->count(), 5);
    for (const DiagnosticsLevel level : {DiagnosticsLevel::off, DiagnosticsLevel::trace}) {
        // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal
        // is emitted by hand. The level's raw value serves as the menu index, so the menu's
        // entries have to stay in raw value order.
        pane->levelMenu()->setCurrentIndex(rawValue(level));
        Q_EMIT pane->levelMenu()->activated(rawValue(level));
        settle();
        EXPECT_EQ(settings->diagnosticsLevel.get(), level);
        // The row's explanation must be the level's own text, so a row that kept the earlier
        // level's words fails in the second pass.
        EXPECT_EQ(subOf(pane->levelRow()), detailText(level));
        // The expected text is worked out from the level with both flags false, as no session or
        // other capture is set up here.
        const auto status = DiagnosticsCaptureStatus::current(level, false, false);
        EXPECT_EQ(subOf(pane->captureStatusRow()), status.detail);
    }
}

// Asks the delete question three times: answered with Return, answered with delete after a session
// has started, and answered with delete when nothing is running. The deletion count stays 0 for
// the first two and reaches 1 with the third, which shows that the earlier zeros come from the
// refusal and not from a button connected to nothing.
TEST_F(AdvancedPaneTests, ReturnInTheDeleteQuestionCancelsAndASessionStartedMeanwhileIsKept) {
    auto pane = makePane();
    toggleTier(*pane);
    pane->clearRecordingsButton()->click();
    settle();
    QMessageBox* alert = pane->clearRecordingsAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "清空全部历史录音？");
    EXPECT_EQ(alert->informativeText(), "所有音频、原文和译文都会被删除，无法恢复。");
    alert->resize(alert->sizeHint());
    // In the platform's own dialog look.
    EXPECT_TRUE(testing::saveScreenshots(*alert, "advanced-delete-alert"));
    alert->grab().save("/tmp/panes-advanced-delete-alert.png");
    // Return presses a dialog's default button in Qt, so this fails if deleting ever becomes the
    // default.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(alert, &enter);
    settle();
    // The pane gives up its alert once it is answered. The pointer held here is stale from now on
    // and is fetched again for the second question.
    EXPECT_EQ(pane->clearRecordingsAlert(), nullptr);
    EXPECT_EQ(deletions, 0);
    EXPECT_FALSE(pane->model().confirmClearRecordings());

    pane->clearRecordingsButton()->click();
    settle();
    alert = pane->clearRecordingsAlert();
    ASSERT_NE(alert, nullptr);
    // The session starts while the question is open. The flag is set before changed() announces
    // it, so that whoever reacts reads the new state.
    live.listening = true;
    live.changed();
    settle();
    // The button is looked up by its label, so a reworded label ends in the assertion below and
    // not in a click on the wrong button.
    QAbstractButton* deleteAll = nullptr;
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "全部删除") deleteAll = button;
    }
    ASSERT_NE(deleteAll, nullptr);
    deleteAll->click();
    settle();
    // The delete was confirmed, yet nothing is deleted: the session is checked again when the
    // answer arrives, not just when the question is asked.
    EXPECT_EQ(deletions, 0);
    ASSERT_NE(pane->recentActionRow(), nullptr);
    EXPECT_EQ(subOf(pane->recentActionRow()), std::string("当前正在录音转录；停止后才能清理历史文件。"));
    // The same reason stands in the result row and in the row of the button, which stays disabled
    // until the session stops.
    EXPECT_FALSE(pane->clearRecordingsButton()->isEnabled());
    EXPECT_EQ(subOf(pane->clearRecordingsRow()), std::string("当前正在录音转录；停止后才能清理历史文件。"));

    live.listening = false;
    live.changed();
    settle();
    EXPECT_TRUE(pane->clearRecordingsButton()->isEnabled());
    pane->clearRecordingsButton()->click();
    settle();
    for (QAbstractButton* button : pane->clearRecordingsAlert()->buttons()) {
        if (button->text() == "全部删除") button->click();
    }
    settle();
    EXPECT_EQ(deletions, 1);
}

// Four buttons show 应用: a screen reader hears which preset each one applies.
TEST_F(AdvancedPaneTests, EachPresetButtonIsNamedWithItsPreset) {
    auto pane = makePane();
    // Rows and buttons are paired by index, so the pane has to create its preset buttons in the
    // order of profileRows().
    const auto& profiles = AdvancedPaneModel::profileRows();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        // Gives null for an object that has no accessible interface, so this is asserted before
        // the name is read.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(pane->presetButtons()[i]);
        ASSERT_NE(button, nullptr);
        // The label is passed with its length, so it needs no terminating null.
        EXPECT_EQ(button->text(QAccessible::Name),
                  QStringLiteral("应用：") + QString::fromUtf8(profiles[i].label.data(),
                                                              static_cast<qsizetype>(profiles[i].label.size())));
        EXPECT_EQ(button->role(), QAccessible::Button);
    }
}

TEST_F(AdvancedPaneTests, ASessionDisablesTheProfilesAndResetButNotTheCopy) {
    auto pane = makePane();
    EXPECT_EQ(pane->recentActionRow(), nullptr);
    EXPECT_FALSE(pane->presetsWaitingRow()->isVisible());
    // Kept as the reference picture: the button must look different while the session runs and
    // pixel for pixel the same after it.
    const QImage enabledLook = pane->presetButtons()[0]->grab().toImage();
    live.listening = true;
    // changed() is what makes the pane read the flag again; setting `listening` alone tells it
    // nothing.
    live.changed();
    settle();
    for (PushButton* preset : pane->presetButtons()) EXPECT_FALSE(preset->isEnabled());
    EXPECT_FALSE(pane->resetButton()->isEnabled());
    EXPECT_TRUE(pane->copyButton()->isEnabled());
    // The pane says why, above the waiting buttons, and the buttons look disabled.
    QWidget* waiting = pane->presetsWaitingRow();
    ASSERT_TRUE(waiting->isVisible());
    EXPECT_EQ(subOf(waiting), std::string("当前会议正在进行；停止后再切换策略。"));
    // Compares the lower edge of the notice with the upper edge of the first button. Global
    // coordinates make the two comparable whatever parents they have.
    EXPECT_LT(waiting->mapToGlobal(QPoint(0, waiting->height())).y(),
              pane->presetButtons()[0]->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_NE(pane->presetButtons()[0]->grab().toImage(), enabledLook);
    // Copying works during the session and is confirmed in the recent action row, which was null
    // until now.
    pane->copyButton()->click();
    settle();
    EXPECT_EQ(clipboard.writes.size(), 1u);
    ASSERT_NE(pane->recentActionRow(), nullptr);
    EXPECT_EQ(subOf(pane->recentActionRow()), std::string("已复制当前参数快照。"));

    live.listening = false;
    live.changed();
    settle();
    EXPECT_FALSE(pane->presetsWaitingRow()->isVisible());
    EXPECT_EQ(pane->presetButtons()[0]->grab().toImage(), enabledLook);
    // Button 1 applies the low-latency preset. It stores 0.35 for the freeze setting, and the
    // slider row reads 0.35s, so the row has followed a change that did not come from its own
    // slider.
    pane->presetButtons()[1]->click();
    settle();
    EXPECT_EQ(subOf(pane->recentActionRow()), std::string("已应用低延迟配置。"));
    EXPECT_EQ(settings->freezeStableSeconds.get(), 0.35);
    // The accessor gives a plain QWidget, so the cast also checks that this row is a slider row.
    auto* freeze = dynamic_cast<SSliderRow*>(pane->freezeStableRow());
    ASSERT_NE(freeze, nullptr);
    EXPECT_EQ(freeze->valueText(), "0.35s");
}

TEST_F(AdvancedPaneTests, SelfSegmentingDimsTheFreezeRowsUntilAnotherOptionIsChosen) {
    auto pane = makePane();
    // The rig's first option stands for an engine that segments by itself, which leaves both
    // freeze rows without effect.
    settings->selectedRecognitionOptionID = options.front().id;
    settle();
    for (QWidget* row : {pane->trueFreezeRow(), pane->freezeStableRow()}) {
        EXPECT_FALSE(row->isEnabled());
        // Disabling alone is not enough here: the whole row has to be drawn at half opacity
        // through a graphics effect.
        auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
    }
    EXPECT_EQ(subOf(pane->trueFreezeRow()), std::string("当前为自分段引擎（pocketsphinx），钉死交给引擎 final 决定，此项不生效。"));

    options.clear();
    // A plain vector tells nobody that it was cleared. Writing the setting back with its own value
    // gives the pane an occasion to read the options again; with the list empty, the selected id
    // matches no option.
    settings->trueFreeze = settings->trueFreeze.get();
    settle();
    for (QWidget* row : {pane->trueFreezeRow(), pane->freezeStableRow()}) {
        EXPECT_TRUE(row->isEnabled());
        // The effect has to be taken off again, not set to an opacity of 1.
        EXPECT_EQ(row->graphicsEffect(), nullptr);
    }
    EXPECT_EQ(subOf(pane->freezeStableRow()), std::string("越小越跟手，越大越稳；内测推荐 0.60s。"));
}

TEST_F(AdvancedPaneTests, TheQueuePillAndTheApertiumSwitchFollowTheSession) {
    auto pane = makePane();
    // With no status from the session the row explains the queue; a status text replaces that
    // explanation.
    EXPECT_EQ(subOf(pane->queueRow()), std::string("稳定句子提交后会进入 committed 翻译队列，停止录音前会尽量补齐并落盘。"));
    live.statusText = "翻译中";
    live.changed();
    settle();
    EXPECT_EQ(subOf(pane->queueRow()), std::string("翻译中"));

    // The fake session stores a requested backend through this hook. The switch shows the stored
    // backend and not the click: with the hook it stays on, and further down, without it, it falls
    // back to off.
    live.storeBackend = [this](const std::string& backend) { settings->translationBackend = backend; };
    settings->translationBackend = "关闭";
    settle();
    SwitchToggle* apple = pane->apertiumTranslationSwitch();
    EXPECT_FALSE(apple->isChecked());
    apple->click();
    settle();
    // The click goes to the session as a request; the setting itself is written by the hook.
    EXPECT_EQ(live.calls.back(), "backend=苹果");
    EXPECT_TRUE(pane->apertiumTranslationSwitch()->isChecked());

    // A session that does not take the change leaves the switch off.
    live.storeBackend = nullptr;
    settings->translationBackend = "关闭";
    settle();
    pane->apertiumTranslationSwitch()->click();
    settle();
    EXPECT_FALSE(pane->apertiumTranslationSwitch()->isChecked());
}

class GeneralPaneTests : public PermissionsFixture {
protected:
    GeneralPaneTests() { testing::qtTestApplication(); }

    std::unique_ptr<GeneralPane> makePane(std::int64_t minutes) {
        // Settings and permissions are loaded before the pane is built, because both are
        // dereferenced for it. `minutes` is the stored value that the inactivity slider starts
        // from.
        settingsFixture.load({{"audioInactivityAutoStopMinutes", DefaultsValue(minutes)}});
        make({{std::string(PermissionsManager::systemAudioKey), DefaultsValue(std::string("granted"))}});
        auto pane = std::make_unique<GeneralPane>(*settingsFixture.settings,
                                                  GeneralPaneModel::Environment{
                                                      .permissions = *manager,
                                                      .windowSystem = windows,
                                                      .timers = timers,
                                                      .clock = clock,
                                                      .mainExecutor = executor,
                                                      .isListening = [] { return false; },
                                                      .runtimeEvent = {},
                                                  });
        pane->resize(640, 720);
        pane->show();
        QApplication::processEvents();
        return pane;
    }

    // Holds a second fixture as an ordinary member, since the class already derives from another
    // one. TestBody is pure virtual in the test base class, so an empty one makes the type
    // constructible, and the using lines open the two members to the outer fixture. The framework
    // does not call SetUp or TearDown on this object.
    struct SettingsFixture : AppSettingsFixture {
        void TestBody() override {}
        using AppSettingsFixture::load;
        using AppSettingsFixture::settings;
    } settingsFixture;
    VirtualClock clock;
    // Takes the clock at construction, so `clock` has to be declared above it.
    ManualTimerService timers{clock};
    FakeWindowSystem windows;
};

TEST_F(GeneralPaneTests, TheInactivitySliderMapsPositionsToMinutes) {
    auto pane = makePane(0);
    SSliderRow* row = pane->inactivityRow();
    EXPECT_EQ(row->valueText(), "不自动结束");
    SettingsSlider* slider = row->slider();
    // A screen reader reads what the row shows, not the slider's position.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("不自动结束"));
    // Zero minutes is the slider's left end, so nothing of the track is filled.
    EXPECT_DOUBLE_EQ(slider->fillWidth(), 0);
    saveForReview(*pane, "general");

    AppSettings& settings = *settingsFixture.settings;
    // The track has eight steps, and position 6 lies at 6/8 of its width: x = 120 on a track of
    // 160 px. The minutes do not grow evenly with the position: 3 gives 3, 6 gives 10 and 8 gives
    // 20. The last pair goes back to the left, so moving down is covered too.
    for (const auto& [position, minutes] : {std::pair{6, 10}, std::pair{8, 20}, std::pair{3, 3}}) {
        const QPointF at(slider->trackWidth() * position / 8.0, 8);
        testing::press(slider, at);
        testing::release(slider, at);
        // The stored value and the texts are compared after the main executor has run the work
        // posted by the slider.
        executor.runUntilIdle();
        EXPECT_EQ(settings.audioInactivityAutoStopMinutes.get(), minutes) << position;
        EXPECT_EQ(row->valueText(), QString::number(minutes) + " 分钟");
        // The accessible node was fetched once, before the changes, so this shows that it reads
        // the current text.
        EXPECT_EQ(node->text(QAccessible::Value), row->valueText());
    }
    // A switch writes its option at once.
    pane->switches()[2]->click();
    EXPECT_TRUE(settings.screenCaptureProtected.get());
}

TEST_F(GeneralPaneTests, TheCaptureProtectionRowPromisesNothingLinuxCannotKeep) {
    auto pane = makePane(0);
    pane->resize(640, 900);
    pane->show();
    // Starts at the switch and climbs through its parents to the row around it. The loop ends with
    // null if there is none, which the assertion catches.
    QWidget* row = pane->switches()[2];
    while (row != nullptr && dynamic_cast<SRow*>(row) == nullptr) row = row->parentWidget();
    ASSERT_NE(row, nullptr);
    QStringList texts;
    for (const QLabel* label : row->findChildren<QLabel*>()) texts << label->text();
    // Explanations are WrappingText widgets, so the labels gathered above are not the whole text
    // of the row.
    for (const QWidget* child : row->findChildren<QWidget*>()) {
        const auto* text = dynamic_cast<const WrappingText*>(child);
        if (text == nullptr) continue;
        texts << text->text();
        // Shown whole, not cut to a line that hides what the switch cannot do.
        EXPECT_TRUE(text->isVisible());
        EXPECT_GE(text->height(), text->sizeHint().height());
    }
    // The separator keeps a phrase from being matched across the end of one text and the start of
    // the next.
    const QString said = texts.join(u'|');
    EXPECT_TRUE(said.contains(QStringLiteral("共享屏幕保护"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("防止"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("仍会出现在截图"))) << said.toStdString();
    saveForReview(*pane, "general-capture-protection");
}

// Builds the About pane over a fake opener and a counter of update checks, so a test can see what
// a click set off without leaving the process.
class AboutPaneTests : public ::testing::Test {
protected:
    AboutPaneTests() { testing::qtTestApplication(); }

    // Takes the two parts a build may lack: with a null icon or an empty website the pane leaves
    // the matching widget out.
    std::unique_ptr<AboutPane> makePane(QIcon icon, std::string website = "https://lumenvale.app/") {
        auto pane = std::make_unique<AboutPane>(std::move(website), "mailto:feedback@lumenvale.app?subject=x",
                                                AboutPane::Environment{
                                                    .opener = opener,
                                                    .mainExecutor = main,
                                                    .checkForUpdates = [this] { ++checks; },
                                                    .icon = std::move(icon),
                                                    .versionText = "版本 0.1（1)",
                                                    .feedbackAddress = "feedback@lumenvale.app",
                                                    .slogan = "听见世界，读懂每一句。",
                                                    .legalNotice = "© Lumenvale. 保留所有权利。",
                                                });
        pane->resize(640, 560);
        pane->setAutoFillBackground(true);
        QPalette palette = pane->palette();
        palette.setColor(QPalette::Window, QColor(30, 30, 32));
        pane->setPalette(palette);
        pane->show();
        QApplication::processEvents();
        return pane;
    }

    ManualExecutor main;
    FakeDesktopOpener opener;
    int checks = 0;
};

TEST_F(AboutPaneTests, TheButtonsOpenTheAddressesAndPostTheUpdateCheck) {
    // A pixmap, like a widget, needs the application object, which the fixture's constructor has
    // set up. Filling it gives an icon that is not null, so the pane builds its icon view.
    QPixmap image(64, 64);
    image.fill(QColor(33, 187, 84));
    auto pane = makePane(QIcon(image));
    ASSERT_NE(pane->iconView(), nullptr);
    saveForReview(*pane, "about");
    pane->websiteButton()->click();
    pane->feedbackButton()->click();
    // No executor has run since the clicks, so both links are opened inside the click itself, in
    // this order.
    EXPECT_EQ(opener.openedURLs,
              (std::vector<std::string>{"https://lumenvale.app/", "mailto:feedback@lumenvale.app?subject=x"}));
    EXPECT_EQ(pane->feedbackButton()->toolTip(), "发送邮件到 feedback@lumenvale.app");

    pane->updateButton()->click();
    EXPECT_EQ(checks, 0) << "the click returns before the check runs";
    main.runUntilIdle();
    EXPECT_EQ(checks, 1);
}

TEST_F(AboutPaneTests, AClickedButtonTakesNoFocusSoSpaceDoesNotActAgain) {
    auto pane = makePane(QIcon());
    pane->activateWindow();
    // Keyboard focus belongs to the active window, so the focus checks below would mean nothing
    // before this holds.
    ASSERT_TRUE(testing::processEventsUntil([&] { return pane->isActiveWindow(); }));
    // Opened links and update checks are added up, so one count serves all three buttons.
    const auto acts = [&] { return static_cast<int>(opener.openedURLs.size()) + checks; };
    for (PushButton* button : {pane->websiteButton(), pane->feedbackButton(), pane->updateButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        const int before = acts();
        // Real press and release events, because click() would not go through the focus handling
        // of a mouse press.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        main.runUntilIdle();
        EXPECT_EQ(acts(), before + 1);
        EXPECT_FALSE(button->hasFocus());
        // Space goes to the widget that has the focus, as from a keyboard, or to the pane when
        // none has it. A button that had kept the focus would act a second time here.
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : pane.get(),
                        Qt::Key_Space);
        // The update check is posted, so a second one would show up in the count just after the
        // executor has run.
        main.runUntilIdle();
        EXPECT_EQ(acts(), before + 1);
    }
}

TEST_F(AboutPaneTests, NoIconAndNoWebsiteLeaveThemOut) {
    auto pane = makePane(QIcon(), "");
    // The accessors give null for parts that were left out, so callers have to check them; the
    // feedback button does not depend on either part.
    EXPECT_EQ(pane->iconView(), nullptr);
    EXPECT_EQ(pane->websiteButton(), nullptr);
    EXPECT_NE(pane->feedbackButton(), nullptr);
    saveForReview(*pane, "about-no-icon");
}

}  // namespace
}  // namespace lumenvale
