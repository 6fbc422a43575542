/*
 * Exercises the translation settings pane as real widgets, mostly over a scripted translation
 * platform and in one test over the apertium one. A click on the test button starts a run in the
 * pane's model, whose states the button, the help line and the result row then follow. Choosing a
 * target goes from the menu to the live session, from there into the settings, and back to the
 * menu. Work passes between Qt's events and the `main` executor, so `settle()` has to drain both
 * before the widgets are read. Gates on the scripted platform hold a run at a chosen step so that
 * its middle states can be seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QAccessible>
#include <QComboBox>
#include <QMouseEvent>
#include <QAbstractItemView>
#include <QStandardItemModel>
#include <QTest>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPointer>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/SettingsContentSwitch.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Settings/Views/SettingsView.hpp"
#include "App/Settings/Views/Translate/TranslatePane.hpp"
#include "App/Settings/Views/Translate/TranslationRowValue.hpp"
#include "App/Settings/Views/Translate/TranslationStaticValue.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Platform/Translation/FakeTranslationPlatform.hpp"
#include "Tests/App/Support/QtApplicationLook.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Settings/FakeSettingsLiveSession.hpp"
#include "Tests/App/Support/QtAccessibilityEvents.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace translate_pane_tests {

using testing::FakeSettingsLiveSession;
using Op = FakeTranslationPlatform::Operation;
using Status = LanguageAvailability::Status;

// Shown in the sample row and used as the text of the test, so the Spanish sentence expected from
// apertium further down depends on this exact wording.
constexpr const char* sample = "Every small step forward makes the next one easier.";

class TranslatePaneTests : public AppSettingsFixture {
protected:
    // The application comes first because widgets need it, and `load()` must run before any test
    // body uses `settings`. The hook completes the circle for a picked target: the fake session
    // passes it on to the settings, whose change the menu and the test status then follow.
    TranslatePaneTests() {
        testing::qtTestApplication();
        load();
        live.storeTarget = [this](const std::string& target) { settings->translationTargetLanguage = target; };
    }

    // Built anew for each pane over the same settings, session and executor, so two panes in one
    // test share everything but their own state. The platform is the one part that a caller
    // chooses.
    TranslatePaneModel::Environment environment(std::shared_ptr<TranslationPlatform> platform) {
        return {.settings = *settings, .live = live, .mainExecutor = main, .platform = std::move(platform)};
    }

    // The pane is already shown and settled on return, so a test starts from the state a person
    // would first see.
    std::unique_ptr<TranslatePane> makePane(std::shared_ptr<TranslationPlatform> platform) {
        auto pane = std::make_unique<TranslatePane>(environment(std::move(platform)));
        pane->resize(480, 420);
        pane->show();
        settle();
        return pane;
    }

    // Qt events can queue work on the executor, and that work can post more events, so the two are
    // drained in turn. A round in which the executor ran nothing ends the loop, ten rounds cap it
    // should each side keep feeding the other, and the last call handles events posted by the
    // final piece of work.
    void settle() {
        for (int round = 0; round < 10; ++round) {
            QApplication::processEvents();
            if (main.runUntilIdle() == 0) break;
        }
        QApplication::processEvents();
    }

    // Lets the real translator's worker threads and the main executor run until `done` holds.
    bool settleUntil(const std::function<bool()>& done, int milliseconds = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds) {
            settle();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        settle();
        return done();
    }

    // On the settings window's backdrop, as the window shows it; also under /tmp for a look.
    void screenshot(TranslatePane& pane, const std::string& name) {
        // The pane is given an opaque background of its own, as it has no settings window behind
        // it here. The palette stays changed afterwards, which does not touch the texts and states
        // that tests check.
        pane.setAutoFillBackground(true);
        QPalette palette = pane.palette();
        palette.setColor(QPalette::Window, Theme::bgWindow());
        pane.setPalette(palette);
        settle();
        EXPECT_TRUE(testing::saveScreenshots(pane, "translate-pane-" + name));
        pane.grab().save(QString::fromStdString("/tmp/translate-" + name + ".png"));
    }

    // The line under the test row's title serves as general help before a test and carries the
    // run's status or failure once there is one.
    static std::string subtitle(TranslatePane& pane) {
        return pane.testRow()->text()->subText()->text().toStdString();
    }

    ManualExecutor main;
    FakeSettingsLiveSession live;
    // Shared with the pane's model: the test keeps its own handle to script pairs and open or
    // close gates while a run is under way.
    std::shared_ptr<FakeTranslationPlatform> fake = std::make_shared<FakeTranslationPlatform>();
};

// Pins what is seen before anything is clicked: opening the pane must not start a test, and the
// result must be marked as a placeholder.
TEST_F(TranslatePaneTests, FirstShowListsTheTargetsAndNothingTested) {
    auto pane = makePane(fake);
    EXPECT_EQ(pane->sourceValue()->text(), QStringLiteral("英语"));
    EXPECT_EQ(pane->sourceValue()->width(), 84);

    QComboBox* menu = pane->targetMenu();
    ASSERT_EQ(menu->count(), 19);
    const char* ids[] = {"zh-Hans", "ja", "ko", "es", "fr", "de", "zh-Hant", "pt-BR", "it", "ru",
                         "ar",      "hi", "vi", "th", "id", "tr", "pl", "nl",      "uk"};
    // An item's data is the language id that gets stored, while its text is the name a person
    // reads, so the two are checked separately. The order counts as well, since index 0 is the
    // default target.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(menu->itemData(i).toString().toStdString(), ids[i]);
    EXPECT_EQ(menu->itemText(0), QStringLiteral("中文（中国大陆）"));
    EXPECT_EQ(menu->itemText(1), QStringLiteral("日本語"));
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_LE(menu->parentWidget()->maximumWidth(), 184);

    EXPECT_EQ(pane->sampleValue()->text(), QString::fromUtf8(sample));
    EXPECT_EQ(pane->sampleValue()->width(), TranslatePane::valueWidth);
    EXPECT_EQ(pane->resultValue()->text(), QStringLiteral("未测试"));
    EXPECT_TRUE(pane->resultValue()->isPlaceholder());
    EXPECT_EQ(subtitle(*pane), "验证离线翻译和当前目标语言的语言对是否可用。");
    EXPECT_EQ(pane->testButton()->text(), QStringLiteral("开始测试"));
    EXPECT_TRUE(pane->testButton()->isEnabled());
    screenshot(*pane, "initial");
}

// A screen reader hears the row's title as the menu's name and the choice as its value, and hears a new choice.
TEST_F(TranslatePaneTests, TheTargetMenuIsNamedByItsRowAndReadsItsChoice) {
    auto pane = makePane(fake);
    QComboBox* menu = pane->targetMenu();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ComboBox);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("目标语言"));
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("中文（中国大陆）"));
    // The popup list is the menu's one accessible child, and with the list closed the menu must
    // report itself collapsed.
    ASSERT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0)->object(), menu->view());
    EXPECT_TRUE(face->state().collapsed);

    // This moves the choice without emitting `activated`, so no target is picked. The value must
    // change on the interface obtained earlier, while the name stays that of the row.
    menu->setCurrentIndex(3);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("目标语言"));
    EXPECT_EQ(face->text(QAccessible::Value), menu->itemText(3));
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("Español"));
}

TEST_F(TranslatePaneTests, TheButtonRunsTheTestAndTheRowsFollowItsStates) {
    // The pair is installed and ready, so the availability check passes and the run gets as far as
    // translating, where the scripted exception is raised. The setting holds the short id `ja`,
    // while the pair is looked up as `en-US` to `ja-JP`.
    fake->setPair("en-US", "ja-JP",
                  {.status = Status::installed,
                   .ready = true,
                   .translations = {std::make_exception_ptr(std::runtime_error("Unable to Translate"))}});
    settings->translationTargetLanguage = "ja";
    auto pane = makePane(fake);
    // Closed before the click, so the run stops inside the availability check and its passing
    // state can be examined. With the gate open, `settle()` would run straight through to the
    // failure.
    fake->gate(Op::status).close();

    pane->testButton()->click();
    settle();
    EXPECT_EQ(pane->testButton()->text(), QStringLiteral("测试中"));
    EXPECT_FALSE(pane->testButton()->isEnabled());
    EXPECT_EQ(subtitle(*pane), "检查翻译可用性…");
    EXPECT_EQ(pane->resultValue()->text(), QStringLiteral("检查翻译可用性…"));
    EXPECT_FALSE(pane->resultValue()->isPlaceholder());
    screenshot(*pane, "testing");

    // Letting the check finish carries the run on to the translation, which throws. The person is
    // told which language pair to install, not the exception's own text.
    fake->gate(Op::status).open();
    settle();
    EXPECT_EQ(subtitle(*pane),
              "测试失败：apertium 翻译语言资源暂未准备好。请确认 en-US → ja-JP 的 apertium 语言包已安装，然后重试。");
    // A failed run leaves no result behind: the row goes back to its untested text, and the button
    // is enabled again for another try.
    EXPECT_EQ(pane->resultValue()->text(), QStringLiteral("未测试"));
    EXPECT_TRUE(pane->testButton()->isEnabled());
    EXPECT_EQ(pane->testButton()->text(), QStringLiteral("开始测试"));
    screenshot(*pane, "failed");
}

TEST_F(TranslatePaneTests, PickingATargetGoesThroughTheLiveSessionAndResetsTheTest) {
    auto pane = makePane(fake);
    // No pair was scripted for the default target, so the run ends as unsupported. That gives the
    // pane a finished status which a later choice can be seen to clear.
    pane->testButton()->click();
    settle();
    EXPECT_EQ(subtitle(*pane), "不支持的翻译方向: en → zh-Hans");

    QComboBox* menu = pane->targetMenu();
    // Choosing the target already in use still reaches the live session, as the call list below
    // shows, but the setting does not change and so the finished status stays.
    Q_EMIT menu->activated(0);  // the selected one
    settle();
    EXPECT_EQ(subtitle(*pane), "不支持的翻译方向: en → zh-Hans");

    const int spanish = menu->findData(QStringLiteral("es"));
    menu->setCurrentIndex(spanish);
    // `setCurrentIndex` alone does not emit `activated`; the signal has to be sent by hand to act
    // as the person's choice.
    Q_EMIT menu->activated(spanish);
    settle();
    // The first entry comes from choosing the selected target again, the second from the real
    // change. Just the second one resets the status.
    EXPECT_EQ(live.calls, (std::vector<std::string>{"target=zh-Hans", "target=es"}));
    EXPECT_EQ(settings->translationTargetLanguage.get(), "es");
    EXPECT_EQ(menu->currentIndex(), spanish);
    EXPECT_EQ(subtitle(*pane), "验证离线翻译和当前目标语言的语言对是否可用。");

    // Set elsewhere (the subtitle toolbar): the menu follows.
    settings->translationTargetLanguage = "ko";
    settle();
    EXPECT_EQ(menu->currentText(), QStringLiteral("한국어"));
}

TEST_F(TranslatePaneTests, TargetsWithoutAnInstalledPairAreShownNotInstalledAndCannotBePicked) {
    testing::ApplicationLook programLook;  // the menus as the program draws them
    settings->translationTargetLanguage = "zh-Hans";  // chosen by the person, and without a pair
    auto pane = makePane(fake);
    QComboBox* menu = pane->targetMenu();
    // Names Spanish as the one installed target. The rest of the list, the stored zh-Hans among
    // them, is then without a pair.
    settings->installedTranslationTargetsFound({"es"});
    settle();
    ASSERT_EQ(menu->count(), 19);
    // Whether a single row can be picked is a flag on its model item, which a combo box does not
    // expose itself.
    const auto* items = qobject_cast<QStandardItemModel*>(menu->model());
    ASSERT_NE(items, nullptr);
    const int japanese = menu->findData(QStringLiteral("ja"));
    const int spanish = menu->findData(QStringLiteral("es"));
    EXPECT_EQ(menu->itemText(japanese), QStringLiteral("日本語（未安装）"));
    EXPECT_FALSE(items->item(japanese)->isEnabled());
    EXPECT_EQ(menu->itemText(spanish), QStringLiteral("Español"));
    EXPECT_TRUE(items->item(spanish)->isEnabled());
    // The stored target without a pair stays shown as it is.
    EXPECT_EQ(menu->currentIndex(), menu->findData(QStringLiteral("zh-Hans")));

    // The open list, as a person sees it: the Japanese row is dimmed against the Spanish one.
    menu->showPopup();
    settle();
    QAbstractItemView* list = menu->view();
    ASSERT_TRUE(list->isVisible());
    const QImage look = list->viewport()->grab().toImage();
    // The largest difference in grey between a row's pixels and its own background, the latter
    // sampled near the right edge at mid height. With a backdrop of 30, bright text at 200 gives
    // 170 and dimmed text at 110 gives 80.
    const auto contrast = [&](int row) {
        const QRect frame = list->visualRect(items->index(row, 0));
        const int backdrop = qGray(look.pixel(frame.right() - 2, frame.center().y()));
        int most = 0;
        for (int y = frame.top(); y <= frame.bottom(); ++y) {
            for (int x = frame.left(); x <= frame.right(); ++x) most = std::max(most, std::abs(qGray(look.pixel(x, y)) - backdrop));
        }
        return most;
    };
    // The dimmed row must be weaker by more than 20 grey levels, so a difference too slight to
    // notice does not pass. With the figures above, 80 + 20 is less than 170.
    EXPECT_LT(contrast(japanese) + 20, contrast(spanish));
    EXPECT_TRUE(testing::saveScreenshots(*list, "translate-pane-target-list-not-installed"));
    // A click on the dimmed row picks nothing.
    const QPoint at = list->visualRect(items->index(japanese, 0)).center();
    // Press and release both go to the viewport, where an item view receives its mouse input, at
    // the centre of the dimmed row. The list is closed by hand afterwards, as such a click is not
    // expected to choose anything.
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
    settle();
    menu->hidePopup();
    settle();
    // Both ends are checked: the live session was not asked for anything, and the stored target is
    // as it was.
    EXPECT_EQ(live.calls, std::vector<std::string>{});
    EXPECT_EQ(settings->translationTargetLanguage.get(), "zh-Hans");
}

// In the open list the arrows stop on a target without its pair too, which a screen reader hears with its "未安装"
// rather than skipping it unsaid; Return there picks nothing.
TEST_F(TranslatePaneTests, TheArrowsReachATargetNotInstalledAndReturnThereMakesNoChoice) {
    settings->translationTargetLanguage = "es";
    auto pane = makePane(fake);
    settings->installedTranslationTargetsFound({"es", "fr"});
    settle();
    QComboBox* menu = pane->targetMenu();
    const int korean = menu->findData(QStringLiteral("ko"));
    const int spanish = menu->findData(QStringLiteral("es"));
    const int french = menu->findData(QStringLiteral("fr"));
    ASSERT_EQ(menu->currentIndex(), spanish);
    // The Korean row must lie directly above the Spanish one, or a single Up from the current
    // choice would not land on it.
    ASSERT_EQ(korean + 1, spanish);

    // Made before the list opens so that it is already recording when focus moves from row to row.
    testing::ToldAccessibilityEvents told;
    // Keyboard focus goes to the active window, and activation may arrive later as an event, so
    // the test waits for it before focusing the menu and opening the list.
    QApplication::setActiveWindow(pane.get());
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == pane.get(); }));
    menu->setFocus(Qt::TabFocusReason);
    menu->showPopup();
    settle();
    QAbstractItemView* list = menu->view();
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), korean);
    ASSERT_NE(told.lastFocus(), nullptr);
    EXPECT_EQ(told.lastFocus()->name, menu->itemText(korean));
    EXPECT_TRUE(told.lastFocus()->name.endsWith(QStringLiteral("（未安装）"))) << told.lastFocus()->name.toStdString();
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    // Return on a target that is not installed neither picks it nor closes the list, so the person
    // can carry on with the arrows from there.
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(live.calls, std::vector<std::string>{});
    EXPECT_EQ(menu->currentIndex(), spanish);

    // An installed one is picked as before.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(told.lastFocus()->name, menu->itemText(french));
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_EQ(live.calls, std::vector<std::string>{"target=fr"});
}

// The pairs found before the pane is made: its list is laid out once, with the program's look in place.
TEST_F(TranslatePaneTests, EveryRowOfTheOpenTargetListShowsWhole) {
    testing::ApplicationLook programLook;
    settings->installedTranslationTargetsFound({"es", "ko"});
    auto pane = makePane(fake);
    QComboBox* menu = pane->targetMenu();
    const auto* items = qobject_cast<QStandardItemModel*>(menu->model());
    ASSERT_NE(items, nullptr);
    menu->showPopup();
    settle();
    QAbstractItemView* list = menu->view();
    ASSERT_TRUE(list->isVisible());
    // Each row lies below the one before: none covers the next, whatever font draws it.
    for (int row = 0; row + 1 < menu->count(); ++row) {
        SCOPED_TRACE(menu->itemText(row).toStdString());
        // `QRect::bottom()` is the last line inside the rectangle, so touching rows differ by one:
        // a row with top 0 and height 24 has bottom 23, and the next must start at 24. Equality
        // rules out gaps as well as overlaps.
        EXPECT_EQ(list->visualRect(items->index(row + 1, 0)).top(), list->visualRect(items->index(row, 0)).bottom() + 1);
    }
    // The Korean row's glyphs end above its lower edge.
    const QImage look = list->viewport()->grab().toImage();
    const QRect korean = list->visualRect(items->index(menu->findData(QStringLiteral("ko")), 0));
    const int backdrop = qGray(look.pixel(korean.right() - 2, korean.center().y()));
    int inked = 0;
    for (int x = korean.left(); x <= korean.right(); ++x) {
        // Looks along the row's very last line of pixels. A difference of more than 40 grey levels
        // from the background counts as ink; fainter ones are let through as smoothing.
        inked += std::abs(qGray(look.pixel(x, korean.bottom())) - backdrop) > 40 ? 1 : 0;
    }
    EXPECT_EQ(inked, 0) << "text runs across the Korean row's lower edge";
    EXPECT_TRUE(testing::saveScreenshots(*list, "translate-pane-target-list"));
    menu->hidePopup();
    settle();
}

TEST_F(TranslatePaneTests, ALongValueIsCutToTwoLines) {
    TranslationRowValue value(QString(), false, 320);
    QString longText;
    // Twelve copies are far more than two lines of 320 pixels can hold, so the text has to be cut.
    for (int i = 0; i < 12; ++i) longText += QStringLiteral("Cada paso adelante pequeño hace el próximo más fácil. ");
    value.setValue(longText, false);
    const QStringList lines = value.lines();
    ASSERT_EQ(lines.size(), 2);
    // The cut must be visible to the reader: the second line ends in an ellipsis, U+2026.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    const double lineHeight = QFontMetricsF(Theme::font(12.5, Theme::Weight::medium)).height();
    // Two lines plus 2 pixels, rounded up so the last line is not clipped: a line height of 15.3
    // gives 32.6, hence 33.
    EXPECT_EQ(value.height(), static_cast<int>(std::ceil(2 * lineHeight + 2)));

    // The same widget must shrink again: a short text gets one line with no ellipsis, and less
    // height than a fresh widget holding the long text.
    value.setValue(QStringLiteral("Hola."), true);
    EXPECT_EQ(value.lines(), QStringList{QStringLiteral("Hola.")});
    EXPECT_LT(value.height(), TranslationRowValue(longText, false, 320).height());
}

// The device's apertium: Spanish translates, the default Simplified Chinese target is not available.
TEST_F(TranslatePaneTests, TheDeviceTranslatorTranslatesSpanishAndRefusesChinese) {
    auto platform = std::make_shared<ApertiumTranslationPlatform>();
    auto pane = makePane(platform);
    pane->testButton()->click();
    // The translator works on threads of its own, so one `settle()` may return too early. This
    // waits for the status to leave the availability check.
    ASSERT_TRUE(settleUntil([&] { return pane->model().state().testStatus != "检查翻译可用性…"; }));
    EXPECT_EQ(subtitle(*pane), "不支持的翻译方向: en → zh-Hans");
    EXPECT_EQ(pane->resultValue()->text(), QStringLiteral("未测试"));
    screenshot(*pane, "unsupported");

    settings->translationTargetLanguage = "es";
    // Clicked straight after the target is changed, so this run must use Spanish and replace the
    // refusal shown by the run before it.
    pane->testButton()->click();
    ASSERT_TRUE(settleUntil([&] { return pane->model().state().testStatus == "测试成功"; }))
        << pane->model().state().testStatus;
    EXPECT_EQ(pane->resultValue()->text(), QStringLiteral("Cada paso adelante pequeño hace el próximo uno más fácil."));
    EXPECT_FALSE(pane->resultValue()->isPlaceholder());
    EXPECT_EQ(subtitle(*pane), "测试成功");
    // A single retry for two runs: a successful test asks the live session to try again, a refused
    // one does not.
    EXPECT_EQ(live.calls, std::vector<std::string>{"retry"});
    screenshot(*pane, "success-es");
}

// Leaving the section destroys the pane with its test; coming back starts a new pane from nothing.
TEST_F(TranslatePaneTests, LeavingTheSectionDuringATestAndComingBackShowsNothingTested) {
    // A pair that is ready lets the run reach the translation step, where the gate below can hold
    // it.
    fake->setPair("en-US", "es-ES", {.status = Status::installed, .ready = true});
    settings->translationTargetLanguage = "es";
    ManualExecutor windowExecutor;
    NotificationCenter center;
    FakeWindowSystem windows;
    LumenvaleWindowPresenter presenter{{windows, [] { return false; }, [](WindowSystem::Window&) {}}};
    SettingsPaneTable panes;
    // The factory makes a fresh pane whenever the section is entered. The view destroys the old
    // one on leaving, as the check on `first` shows.
    panes["translate"] = [this]() -> QWidget* { return new TranslatePane(environment(fake)); };
    SettingsView view(SettingsView::Environment{windowExecutor, center, presenter, std::move(panes)});
    view.select("translate");
    // A QPointer turns null by itself when its object is destroyed, so it can be tested later
    // without touching a deleted pane.
    QPointer<TranslatePane> first = dynamic_cast<TranslatePane*>(view.content()->pane());
    ASSERT_TRUE(first);

    fake->gate(Op::translate).close();
    first->testButton()->click();
    settle();
    // Makes sure that the run really is waiting inside the translation when the section is left;
    // otherwise the rest would pass without testing the interruption.
    ASSERT_EQ(fake->gate(Op::translate).heldCount(), 1u);
    view.select("general");
    EXPECT_FALSE(first);
    // Opened once the pane is gone, so the held translation finishes with nobody to receive it,
    // and `settle()` gives any leftover continuation the chance to run.
    fake->gate(Op::translate).open();
    settle();

    view.select("translate");
    auto* again = dynamic_cast<TranslatePane*>(view.content()->pane());
    ASSERT_NE(again, nullptr);
    settle();
    // The model and the row word the untested state differently, 尚未测试 and 未测试, so both are checked
    // on the new pane.
    EXPECT_EQ(again->model().state().testStatus, "尚未测试");
    EXPECT_EQ(again->resultValue()->text(), QStringLiteral("未测试"));
    EXPECT_EQ(subtitle(*again), "验证离线翻译和当前目标语言的语言对是否可用。");
    // A run that ends in success records a retry, so an empty list shows that the abandoned one
    // went no further.
    EXPECT_TRUE(live.calls.empty()) << "the gone pane's run retried the live session";
}

}  // namespace translate_pane_tests
}  // namespace lumenvale
