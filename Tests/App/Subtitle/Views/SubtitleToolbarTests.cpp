/*
 * Tests the subtitle toolbar from its single controls up to a real window. The first tests drive
 * the pill, the icon cache and the two button kinds directly; the later ones put a whole toolbar
 * over a real session store and settings. Data reaches that toolbar through a mirror of the store,
 * which a test either fills by hand or leaves to follow a running session, and presses come back
 * as recorded strings or go on to the store. Changes are delivered through a queue and Qt events,
 * so most tests call settle() between a change and its check. Where a test omits it, the effect is
 * expected within the call itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include "App/Session/AppNotificationNames.hpp"
#include "App/Subtitle/SubtitleRootState.hpp"
#include "App/Subtitle/SubtitleToolbarSettingsStore.hpp"
#include "App/Subtitle/SubtitleToolbarState.hpp"
#include "App/Subtitle/SubtitleWindowSettingsStore.hpp"
#include "App/Subtitle/Views/InstantTooltip.hpp"
#include "App/Subtitle/Views/ListeningPill.hpp"
#include "App/Subtitle/Views/MenuTrackingMonitor.hpp"
#include "App/Subtitle/Views/SubtitleToolbar.hpp"
#include "App/Subtitle/Views/SubtitleToolbarBand.hpp"
#include "App/Subtitle/Views/ToolbarMenuButton.hpp"
#include "App/Subtitle/Views/ToolbarMenuIconImage.hpp"
#include "App/Subtitle/Views/ToolbarTooltipBoundary.hpp"
#include "App/Subtitle/Views/ToolbarUtilityIconButton.hpp"
#include "App/Subtitle/SubtitleCaptionSettingsStore.hpp"
#include "App/Subtitle/Views/CaptionReadoutView.hpp"
#include "App/Subtitle/Views/SubtitleCaptionStage.hpp"
#include "App/Subtitle/Views/SubtitleView.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include <QKeyEvent>
#include "App/Views/Look/Theme.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtApplicationLook.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"
#include "Tests/App/Subtitle/FakeSubtitlePointer.hpp"
#include "Tests/App/Subtitle/RecordingToolbarEnvironment.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {

// Sets the mirror's values as the session store would, without running a session.
class SubtitleToolbarStateTestAccess {
public:
    // Only the mirror is handed in, so the store's own phase does not follow. A test that uses
    // this must judge by the mirror and the toolbar, not by the store's sessionPhase.
    static void listening(SubtitleToolbarState& state, bool listening, LiveSessionPhase phase, double seconds) {
        SubtitleToolbarState::assign(state.isListening, listening);
        SubtitleToolbarState::assign(state.sessionPhase, phase);
        SubtitleToolbarState::assign(state.sessionDuration, seconds);
    }
    // The devices go in before the source, so that a source such as microphone(5) finds device 5
    // already in the list when it becomes the selected one.
    static void source(SubtitleToolbarState& state, AudioSource source,
                       std::vector<AudioInputDevices::Device> devices) {
        SubtitleToolbarState::assign(state.inputDevices, std::move(devices));
        SubtitleToolbarState::assign(state.selectedSource, source);
    }
    static void visibleText(SubtitleToolbarState& state, bool visible) { SubtitleToolbarState::assign(state.hasVisibleSourceText, visible); }
};

namespace {

// Sends the enter or leave event straight to the widget, which has handled it when this returns.
// The real cursor does not move, and the event's global position is merely (2, 2), so code that
// asks where the pointer is needs QCursor::setPos as well.
void subtitleToolbarHover(QWidget* widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

// Text and look come from static functions of the flags, so the table needs no pill. The colours
// are compared exactly, which is why the expected ones are built from the same fractions and
// alphas instead of rounded 8-bit values.
TEST(ListeningPillTest, EachStateHasItsTextAndLook) {
    testing::qtTestApplication();
    const QColor red = QColor::fromRgbF(1.0f, 46.0f / 255.0f, 46.0f / 255.0f);
    struct Case {
        const char* name;
        bool listening;
        bool stopping;
        std::optional<std::string> time;
        bool hover;
        QString text;
        QColor fill;
        QColor border;
        double borderWidth;
        double fontSize;
    };
    QColor redBorder = red;
    redBorder.setAlphaF(0.7f);
    QColor successFill = Theme::success();
    successFill.setAlphaF(0.13f);
    QColor successBorder = Theme::success();
    successBorder.setAlphaF(0.35f);
    // Listening outranks stopping: with both flags set the row expects the time and the red
    // border, not 收尾保存. The time counts only while listening; the ready rows pass "00:00" and the
    // stopping row "00:07", and neither shows it. Hovering raises the ready pill's fill from 0.06
    // to 0.09 and its border from 0.10 to 0.18.
    const std::vector<Case> cases = {
        {"ready", false, false, "00:00", false, "点击开始", Theme::white(0.06), Theme::white(0.10), 0.5, 14},
        {"ready, hovered", false, false, "00:00", true, "点击开始", Theme::white(0.09), Theme::white(0.18), 0.5, 14},
        {"receiving", true, false, "00:07", false, "00:07", Qt::transparent, redBorder, 0.75, 15.5},
        {"receiving without time", true, false, std::nullopt, false, "接收中", Qt::transparent, redBorder, 0.75, 15.5},
        {"stopping", false, true, "00:07", false, "收尾保存", successFill, successBorder, 0.5, 14},
        {"both flags", true, true, "00:07", false, "00:07", Qt::transparent, redBorder, 0.75, 15.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListeningPill::labelText(c.listening, c.stopping, c.time), c.text);
        const auto look = ListeningPill::look(c.listening, c.stopping, c.hover);
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.border, c.border);
        EXPECT_DOUBLE_EQ(look.borderWidth, c.borderWidth);
        EXPECT_DOUBLE_EQ(look.fontSize, c.fontSize);
    }
    // The text colours are checked apart from the table, for the two states that have a colour of
    // their own.
    EXPECT_EQ(ListeningPill::look(true, false, false).text, red);
    EXPECT_EQ(ListeningPill::look(false, true, false).text, Theme::success());
}

// A reader hears what a press does and, while listening, the time; the keyboard reaches the pill. Its name is told
// anew when its action changes, never at each tick of the clock.
TEST(ListeningPillTest, AScreenReaderHearsWhatAPressDoesAndTheTimeOnlyWhenItAsks) {
    testing::qtTestApplication();
    QWidget window;
    // The window owns the pill as its parent, so the pill is not deleted here. The empty action is
    // enough, since nothing presses it.
    auto* pill = new ListeningPill(88, 28, 8, [] {}, &window);
    EXPECT_TRUE((pill->focusPolicy() & Qt::TabFocus) != 0);
    // The interface belongs to Qt and must not be deleted. It is fetched once and reads the pill's
    // present state at each question, which is why the same node later gives the name with 00:14.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(pill);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("开始录音"));

    // Focused, it has a reader speak its new name when its action changes, never at a tick of the clock.
    window.show();
    // A widget has the keyboard focus only in the active window, so the test waits for the
    // activation before it sets the focus. Without it hasFocus() would be false and the
    // announcements could not be told apart from those of an unfocused pill.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    pill->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pill->hasFocus());
    // Two calls that differ in the time alone: the first turns the action from start to stop and
    // is announced, the second is a tick and is not. The name itself still moves on to 00:14 for a
    // reader that asks.
    pill->setState(true, false, "00:13");
    pill->setState(true, false, "00:14");
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("停止录音，已录 00:14"));
    pill->setState(false, true, std::nullopt);
    pill->setState(false, false, std::nullopt);
    // Four state changes give three notices. The first carries 00:13, the time at the moment the
    // action changed, and 00:14 appears in none.
    EXPECT_EQ(testing::announcedNotices(&window),
              (std::vector<QString>{QStringLiteral("停止录音，已录 00:13"), QStringLiteral("收尾保存"),
                                    QStringLiteral("开始录音")}));
}

// The pill refuses presses by its stopping flag, not by being disabled as a widget, since a
// disabled widget would lose the keyboard focus. The counter shows which clicks got through.
TEST(ListeningPillTest, PressesAndHoverAreIgnoredWhileStoppingAndALongTimeShrinksBeforeItIsCut) {
    testing::qtTestApplication();
    int presses = 0;
    ListeningPill pill(88, 28, 8, [&presses] { ++presses; });
    pill.click();
    EXPECT_EQ(presses, 1);
    // Stopping is tried with listening both off and on. With both flags set the pill looks like a
    // listening one, as the table above has it, yet it must still refuse the press and the hover.
    for (const bool listening : {false, true}) {
        pill.setState(listening, true, "00:07");
        pill.click();
        subtitleToolbarHover(&pill, true);
        EXPECT_FALSE(pill.isHovered());
        // Unavailable to a screen reader, yet it keeps the keyboard focus.
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(&pill)->state().disabled);
    }
    EXPECT_EQ(presses, 1);
    // Once stopping is over, the same pill takes presses again, so the count goes from 1 to 2.
    pill.setState(true, false, "00:07");
    pill.click();
    EXPECT_EQ(presses, 2);

    // Eight characters may not fit at full size in a pill 88 wide. The font may then shrink to 0.9
    // of 15.5, that is 13.95, and no further; the 1e-9 allows for rounding at that limit. A short
    // time such as "00:07" keeps 15.5.
    pill.setState(true, false, "12:34:56");
    const double fitted = ListeningPill::fittedFontSize("12:34:56", 15.5, 88);
    EXPECT_GE(fitted, 15.5 * 0.9 - 1e-9);
    EXPECT_LE(fitted, 15.5);
    EXPECT_DOUBLE_EQ(ListeningPill::fittedFontSize("00:07", 15.5, 88), 15.5);
    // The long time changes the font, never the pill's size; otherwise the controls beside it
    // would shift when a session gets long.
    EXPECT_EQ(pill.size(), QSize(88, 28));
}

TEST(ToolbarMenuIconImageCacheTest, AMissingResourceIsLookedUpAgainAndAPresentOneIsKept) {
    testing::qtTestApplication();
    // A failed lookup gives an empty result and leaves no entry behind, so the next request looks
    // again instead of repeating the failure.
    EXPECT_FALSE(ToolbarMenuIconImageCache::image("no-such-icon", "png"));
    EXPECT_FALSE(ToolbarMenuIconImageCache::isCached("no-such-icon", "png"));
    const auto first = ToolbarMenuIconImageCache::image("lucide-mic", "svg");
    ASSERT_TRUE(first);
    EXPECT_TRUE(ToolbarMenuIconImageCache::isCached("lucide-mic", "svg"));
    // Equal cache keys mean that the second call returned the same image data, not an equal
    // picture loaded a second time.
    EXPECT_EQ(ToolbarMenuIconImageCache::image("lucide-mic", "svg")->cacheKey(), first->cacheKey());

    // Every icon case draws something in its 16 × 16 frame, the missing image as the "square" symbol.
    for (const ToolbarMenuIcon& icon :
         {ToolbarMenuIcon::system("mic"), ToolbarMenuIcon::multicolorSystem("globe"),
          ToolbarMenuIcon::resourceImage("lucide-mic", "svg"), ToolbarMenuIcon::resourceImage("no-such-icon", "png"),
          ToolbarMenuIcon::recogniserChip()}) {
        // The image starts fully transparent, so each pixel with some alpha afterwards was painted
        // by draw().
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ToolbarMenuIconImage::draw(painter, icon, QRectF(0, 0, 16, 16), false, false);
        // The painter has to finish before the pixels are read, because the image must not be
        // examined while it is still being painted on.
        painter.end();
        int painted = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        // More than 8 of the 256 pixels must be painted, which an empty frame or a stray dot would
        // not reach. On failure the message gives the index of the alternative the icon holds.
        EXPECT_GT(painted, 8) << icon.value.index();
    }
}

// The flags are disabled, active and hovered, in that order. Disabled outranks the others: with
// all three set the icon is white at 0.5 and there is no fill. Active outranks hover, so the fill
// stays 0.14 with both and does not add the 0.08 of a plain hover.
TEST(ToolbarUtilityIconButtonTest, DisabledAndActiveLooks) {
    EXPECT_EQ(ToolbarUtilityIconButton::iconColor(true, true, true), Theme::white(0.5));
    EXPECT_EQ(ToolbarUtilityIconButton::background(true, true, true), QColor(Qt::transparent));
    EXPECT_EQ(ToolbarUtilityIconButton::iconColor(false, false, false), Theme::white(0.9));
    EXPECT_EQ(ToolbarUtilityIconButton::iconColor(false, true, false), QColor(Qt::white));
    EXPECT_EQ(ToolbarUtilityIconButton::background(false, true, false), Theme::white(0.14));
    EXPECT_EQ(ToolbarUtilityIconButton::background(false, true, true), Theme::white(0.14));
    EXPECT_EQ(ToolbarUtilityIconButton::background(false, false, true), Theme::white(0.08));
}

// A toggle of the toolbar (关闭翻译 turning into 开启翻译) has a reader speak its new name while it has the focus,
// and a refresh that leaves the name as it was says nothing.
TEST(ToolbarUtilityIconButtonTest, AFocusedToggleSpeaksItsNewNameOnce) {
    // Focus needs an active window here too, because the announcement is tied to the button having
    // the focus.
    testing::qtTestApplication();
    QWidget window;
    auto* toggle = new ToolbarUtilityIconButton(std::string("translate"), "关闭翻译", false, true, 0, {}, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(toggle->hasFocus());
    // Three calls, two notices: the first changes the name, the second repeats it and stays
    // silent, the third brings another name. The comparison is by name, so it does not matter that
    // the symbol and the active flag change along with it.
    toggle->configure(std::string("translate"), "开启翻译", false, false, 0, {});
    toggle->configure(std::string("translate"), "开启翻译", false, false, 0, {});
    toggle->configure(std::string("pin"), "关闭窗口置顶", false, true, 0, {});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name), QStringLiteral("关闭窗口置顶"));
    EXPECT_EQ(testing::announcedNotices(&window),
              (std::vector<QString>{QStringLiteral("开启翻译"), QStringLiteral("关闭窗口置顶")}));
}

TEST(ToolbarMenuButtonTest, WidthFollowsTheIconAndTextUnlessFixedAndTheMenuIsFilledAfresh) {
    testing::qtTestApplication();
    // Declared before the button, which is given a reference to it, and therefore destroyed after
    // it.
    NotificationCenter notifications;
    ToolbarMenuButton button(notifications);
    const auto fill = [](QMenu& menu) { menu.addAction("one"); };
    button.configure(ToolbarMenuIcon::system("mic"), "", std::nullopt, false, std::nullopt, fill);
    EXPECT_EQ(button.size(), QSize(8 + 16 + 8, 24));  // no spacing after a lone icon
    button.configure(std::nullopt, "", std::nullopt, false, std::nullopt, fill);
    EXPECT_EQ(button.size(), QSize(16, 24));  // only the hover area
    // With text beside the icon the width follows the text, so a longer name gives a wider button.
    // The widths are compared with each other, not with numbers, since they depend on the font.
    button.configure(ToolbarMenuIcon::system("mic"), "短", std::nullopt, false, std::nullopt, fill);
    const int shortWidth = button.width();
    button.configure(ToolbarMenuIcon::system("mic"), "A much longer device name", std::nullopt, false, std::nullopt, fill);
    EXPECT_GT(button.width(), shortWidth);
    // A fixed width wins over the text: the long name that widened the button before now leaves it
    // at 28.
    button.configure(std::nullopt, "A much longer device name", 28.0, false, std::nullopt, fill);
    EXPECT_EQ(button.size(), QSize(28, 24));
    // fill has been passed to several configure() calls and adds one action each time it runs, so
    // a count of 1 shows that earlier entries do not pile up.
    EXPECT_EQ(button.dropDown()->actions().size(), 1);  // emptied before each fill
    // The flag after the width disables the button. A disabled button ignores the enter event, so
    // it takes no hover look even though it has a tooltip text.
    button.configure(std::nullopt, "🌐", 28.0, true, "选择翻译语言", fill);
    EXPECT_FALSE(button.isEnabled());
    subtitleToolbarHover(&button, true);
    EXPECT_FALSE(button.isHovered());
}

// The toolbar in the subtitle window's band, over a real session store (its mirror set by hand), a real settings
// store and its snapshot, with the session and bridge calls recorded.
class SubtitleToolbarViewTest : public LiveTranscriptStoreFixture {
protected:
    // The objects are made in the order in which they refer to each other: make() before the
    // mirror that reads *store, the chrome and window settings before the root that takes both.
    // The settings chosen here turn translation on and show the pin, history and settings buttons,
    // which is the state the tests start from.
    SubtitleToolbarViewTest() {
        testing::qtTestApplication();
        settings->translationBackend = std::string(TranslationSupport::apertiumBackendName);
        settings->translationTargetLanguage = "zh-Hans";
        settings->showPinWindowInSubtitleToolbar = true;
        settings->showSettingsInSubtitleToolbar = true;
        settings->showHistoryInSubtitleToolbar = true;
        make();
        toolbarSettings = std::make_unique<SubtitleToolbarSettingsStore>(*settings, main);
        windowSettings = std::make_unique<SubtitleWindowSettingsStore>(*settings, main);
        chrome = std::make_unique<SubtitleChromeState>(SubtitleChromeState::Environment{main, timers, pointer, notifications});
        root = std::make_unique<SubtitleRootState>(
            SubtitleRootState::Environment{main, timers, notifications, windowSystem, *chrome, *windowSettings});
        mirror = std::make_unique<SubtitleToolbarState>(*store);
        menuTracking = std::make_unique<MenuTrackingMonitor>(notifications);
    }

    // The host goes first because its child toolbar holds references to the other members. Leaving
    // this to the members' own order would not do: calls is declared after host and would be
    // destroyed before it, while the toolbar's environment still refers to calls.
    ~SubtitleToolbarViewTest() override {
        host.reset();
        menuTracking.reset();
    }

    // Builds a new host with a band and a toolbar at the given width. A second call destroys the
    // former host with its whole toolbar, so references and widget pointers taken from an earlier
    // call are dead afterwards. The band is presented before the toolbar is put in, since a hidden
    // band stops the pill's clock.
    SubtitleToolbar& show(int width = 900) {
        host = std::make_unique<QWidget>();
        host->setAttribute(Qt::WA_StyledBackground);
        host->setStyleSheet("background: #202024;");
        host->resize(width, 110);
        auto* band = new SubtitleToolbarBand(host.get());
        band->setGeometry(0, 0, width, SubtitleToolbarBand::height);
        band->setPresented(true);
        // The toolbar is created without a parent and handed to the band, which owns it from then
        // on. A press of the pill reaches the store only when forwardToStore is set; the lambda
        // reads the flag at each press, so a test may set it before or after show().
        toolbar = new SubtitleToolbar(
            {main, notifications, *mirror, *toolbarSettings, *settings, *root,
             testing::recordingToolbarEnvironment(calls, *settings,
                                                  [this](const LiveSessionControlTrigger& trigger) {
                                                      if (forwardToStore) store->toggleListening(trigger);
                                                  })});
        band->setToolbar(toolbar);
        host->show();
        settle();
        return *toolbar;
    }

    // Carries a change all the way to the widgets. Work from the main queue can post Qt events,
    // and handling those can queue more work, so both are run twice. A chain that needs a third
    // round is not covered and would have to be waited for with runUntil.
    void settle() {
        main.runUntilIdle();
        QApplication::processEvents();
        main.runUntilIdle();
        QApplication::processEvents();
    }

    std::vector<std::string> utilityHelps() const {
        std::vector<std::string> helps;
        for (auto* button : toolbar->utilities()) helps.push_back(button->helpText());
        return helps;
    }

    // The order of declaration matters: each object stands after those it is given by reference,
    // so that destruction in reverse order never leaves one pointing at something gone.
    testing::FakeSubtitlePointer pointer;
    std::unique_ptr<SubtitleToolbarSettingsStore> toolbarSettings;
    std::unique_ptr<SubtitleWindowSettingsStore> windowSettings;
    std::unique_ptr<SubtitleChromeState> chrome;
    std::unique_ptr<SubtitleRootState> root;
    std::unique_ptr<SubtitleToolbarState> mirror;
    std::unique_ptr<MenuTrackingMonitor> menuTracking;
    std::unique_ptr<QWidget> host;
    // Not owned. show() or the keyboard test sets it, and the widget tree that holds the toolbar
    // deletes it.
    SubtitleToolbar* toolbar = nullptr;
    std::vector<std::string> calls;
    // Off, a press of the pill does not reach the store, and the test moves the mirror by hand.
    // On, it starts and stops a real session.
    bool forwardToStore = false;
};

// The least width the toolbar asks for holds every control wholly, the buttons folded; a 640-point screen (1280 ×
// 720 at a scale factor of 2) has room for it.
TEST_F(SubtitleToolbarViewTest, AtTheLeastWidthItAsksForEveryControlIsWhollyShown) {
    // The width is copied as a number before the loop, whose calls to show() destroy the toolbar
    // it came from.
    const int least = show().minimumSizeHint().width();
    EXPECT_LE(least, 640);
    for (const int width : {640, least}) {
        SCOPED_TRACE(width);
        SubtitleToolbar& shown = show(width);
        // The controls are collected anew for each width, because each show() makes new ones.
        std::vector<QWidget*> controls = {shown.pill(), shown.sourceMenu(), shown.recognitionMenu(),
                                          shown.translationToggle(), shown.targetMenu()};
        for (auto* button : shown.utilities()) controls.push_back(button);
        for (QWidget* control : controls) {
            ASSERT_TRUE(control->isVisibleTo(&shown));
            // The control's rectangle is brought into the toolbar's coordinates before the
            // comparison, since a control may sit in a nested group. contains() demands the whole
            // rectangle, so one cut off at the right edge fails.
            const QRect at(control->mapTo(&shown, QPoint()), control->size());
            EXPECT_TRUE(shown.rect().contains(at)) << control->metaObject()->className() << " at " << at.x() << ","
                                                   << at.y() << " " << at.width() << "x" << at.height();
        }
        // Without this and the next check the test could pass by dropping the folded button or by
        // squeezing the pill below its 88.
        EXPECT_FALSE(shown.utilities().empty());
        EXPECT_GE(shown.pill()->width(), 88);
    }
}

// The keyboard alone reaches the toolbar while the pointer is elsewhere and the chrome hidden: Tab brings it out,
// walks the captions' text and every control with the ring around each, and Space on the pill stops a real session.
// The chrome goes once the focus leaves the window.
TEST_F(SubtitleToolbarViewTest, TabReachesEveryToolbarControlAndSpaceOnThePillStopsASession) {
    forwardToStore = true;
    // Declared before the window, whose view refers to it, so that it outlives the view.
    SubtitleCaptionSettingsStore captionSettings(*settings, main);
    LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    SubtitleRootState::Environment rootEnvironment{main, timers, notifications, windowSystem, *chrome, *windowSettings};
    SubtitleView::Environment environment{rootEnvironment, captionSettings, display, clock};
    // The toolbar is built over the root state that the view passes in, not over the fixture's own
    // root; otherwise its presses would act on a state this window does not show. The view takes
    // the returned widget into its tree, and the fixture's pointer serves only to reach the
    // controls.
    environment.makeToolbar = [this](SubtitleRootState& state) -> QWidget* {
        toolbar = new SubtitleToolbar(
            {main, notifications, *mirror, *toolbarSettings, *settings, state,
             testing::recordingToolbarEnvironment(calls, *settings, [this](const LiveSessionControlTrigger& trigger) {
                 if (forwardToStore) store->toggleListening(trigger);
             })});
        return toolbar;
    };
    auto* view = new SubtitleView(std::move(environment));
    window.setRootView(view);
    window.show();
    QApplication::setActiveWindow(&window);
    // The session is started through the store, so that the only press of the pill in this test is
    // the one made with the keyboard.
    store->toggleListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::listening; }));
    // The pointer leaves, after the window's appearance under it was taken in.
    settle();
    pointer.inside = false;
    chrome->setBodyHovering(false);
    // The fake clock goes just past one presence check and the hide delay after it. The extra 0.01
    // keeps the result from depending on a timer that is due at exactly the end of the step.
    timers.advance(SubtitleChromeState::presenceCheckInterval + SubtitleChromeState::hideDelay + 0.01);
    settle();
    ASSERT_FALSE(view->toolbarBand()->isPresented());

    // Sends the key to the widget that has the focus, or to the window while none has, which is
    // the case for the first Tab. Only the press is sent, with no release, so a control has to act
    // on the press.
    const auto press = [&](int key) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        settle();
    };
    std::vector<QWidget*> reached;
    // Tab is pressed until the focus comes back to the first widget reached, which closes the
    // circle. The limit of 20 ends the loop if the focus never returns there; the checks after it
    // then judge whatever was reached.
    for (int step = 0; step < 20; ++step) {
        press(Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (!reached.empty() && focused == reached.front()) break;
        reached.push_back(focused);
        EXPECT_TRUE(KeyboardFocusRing::surrounds(focused)) << focused->metaObject()->className();
        EXPECT_TRUE(view->toolbarBand()->isPresented());
    }
    std::vector<QWidget*> controls = {toolbar->pill(), toolbar->sourceMenu(), toolbar->recognitionMenu(),
                                      toolbar->translationToggle(), toolbar->targetMenu(),
                                      view->captionStage()->readout()};
    for (auto* button : toolbar->utilities()) controls.push_back(button);
    for (QWidget* control : controls) {
        // Hidden or disabled controls are passed over, because Tab rightly skips them.
        if (!control->isVisibleTo(&window) || !control->isEnabled()) continue;
        EXPECT_NE(std::find(reached.begin(), reached.end(), control), reached.end())
            << control->metaObject()->className() << " " << control->accessibleName().toStdString();
    }
    // Time passes with the pointer outside: the toolbar stays while the keyboard is in it.
    timers.advance(5 * SubtitleChromeState::hideDelay);
    settle();
    EXPECT_TRUE(view->toolbarBand()->isPresented());

    while (QApplication::focusWidget() != toolbar->pill()) press(Qt::Key_Tab);
    // One Space on the focused pill must end the session that was started above; the wait is
    // needed since the stop runs on after the press.
    press(Qt::Key_Space);
    EXPECT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::idle; }));

    // Taking the focus away stands for the keyboard leaving. With the pointer outside as well
    // nothing holds the chrome any more, and it hides after the same delay as before.
    QApplication::focusWidget()->clearFocus();
    settle();
    timers.advance(SubtitleChromeState::presenceCheckInterval + SubtitleChromeState::hideDelay + 0.01);
    settle();
    EXPECT_FALSE(view->toolbarBand()->isPresented());
}

TEST_F(SubtitleToolbarViewTest, ThePillStartsAndStopsARealSessionAndShowsItThroughTheMirror) {
    forwardToStore = true;
    show();
    toolbar->pill()->click();
    ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::listening; }));
    timers.advance(2);
    settle();
    // The fake clock moved by 2 seconds, hence 00:02. From here on the session runs without a
    // break while the band is hidden and shown.
    EXPECT_EQ(toolbar->pill()->labelText(), "00:02");
    // With the chrome hidden nobody sees the clock: it does not tick. Shown again, the pill has the time at once.
    auto* band = static_cast<SubtitleToolbarBand*>(toolbar->parentWidget());
    band->setPresented(false);
    timers.advance(5);
    settle();
    // Five seconds pass unseen, so the mirror stays at 2 although the session is at 7.
    EXPECT_DOUBLE_EQ(mirror->sessionDuration.get(), 2);
    band->setPresented(true);
    // No settle() comes before this check: presenting the band must bring the pill up to date
    // within the call, from 00:02 to 00:07. The next second then counts on to 00:08.
    EXPECT_EQ(toolbar->pill()->labelText(), "00:07");
    timers.advance(1);
    settle();
    EXPECT_EQ(toolbar->pill()->labelText(), "00:08");
    toolbar->pill()->click();
    // The press changes the phase at once, before the queue is run; only the saving goes on in the
    // background until the stop task is gone.
    EXPECT_EQ(mirror->sessionPhase.get(), LiveSessionPhase::stopping);
    EXPECT_FALSE(mirror->isListening.get());
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    settle();
    EXPECT_EQ(toolbar->pill()->labelText(), "点击开始");
    EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::idle);
}

TEST_F(SubtitleToolbarViewTest, ThePillFollowsTheSessionAndStartsAndStopsWithTheToolbarTrigger) {
    show();
    ListeningPill* pill = toolbar->pill();
    EXPECT_EQ(pill->labelText(), "点击开始");
    // With forwardToStore off the press is merely recorded, so the mirror has to be set by hand to
    // play the session's answer.
    pill->click();
    SubtitleToolbarStateTestAccess::listening(*mirror, true, LiveSessionPhase::listening, 7);
    settle();
    EXPECT_EQ(pill->labelText(), "00:07");
    pill->click();
    SubtitleToolbarStateTestAccess::listening(*mirror, false, LiveSessionPhase::stopping, 0);
    settle();
    EXPECT_EQ(pill->labelText(), "收尾保存");
    pill->click();
    // Three presses, two calls: the one made while the pill was stopping is dropped. Start and
    // stop send the same trigger, and what it means is left to its receiver.
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle:toolbar.listeningPill", "toggle:toolbar.listeningPill"}));
    EXPECT_EQ(pill->geometry().x(), SubtitleToolbar::leadingMargin + SubtitleToolbar::spacing);
    EXPECT_EQ(pill->size(), QSize(88, 28));
}

// Each second of a session changes the pill's text alone: the menus are not refilled, measured or laid out again,
// and the menus' own repaint regions stay empty; a change the menus show renders them again.
TEST_F(SubtitleToolbarViewTest, ATickOfTheSessionClockRepaintsThePillAlone) {
    show();
    SubtitleToolbarStateTestAccess::listening(*mirror, true, LiveSessionPhase::listening, 7);
    settle();
    // The counts are taken after listening has begun, so that the change to listening is not
    // mistaken for the work of a tick.
    const int renders = toolbar->contentRenders();
    const QMenu* sourceItems = toolbar->sourceMenu()->dropDown();
    // The list holds pointers. A refill would clear the menu and create new actions, so an equal
    // list later shows that the menu was left alone, even if its texts would have been the same.
    const auto sourceActions = sourceItems->actions();
    const QRect sourceGeometry = toolbar->sourceMenu()->geometry();
    for (double seconds : {8.0, 9.0, 10.0}) {
        SubtitleToolbarStateTestAccess::listening(*mirror, true, LiveSessionPhase::listening, seconds);
        settle();
    }
    EXPECT_EQ(toolbar->pill()->labelText(), "00:10");
    EXPECT_EQ(toolbar->contentRenders(), renders);
    EXPECT_EQ(toolbar->sourceMenu()->dropDown()->actions(), sourceActions);
    EXPECT_EQ(toolbar->sourceMenu()->geometry(), sourceGeometry);

    // The counterpart to the ticks: a change that concerns the rest of the toolbar gives exactly
    // one more render, which also proves that the counter works.
    SubtitleToolbarStateTestAccess::visibleText(*mirror, true);
    settle();
    EXPECT_EQ(toolbar->contentRenders(), renders + 1);
}

TEST_F(SubtitleToolbarViewTest, TheButtonsFoldWhenCompactOrTooNarrowAndTheExpandButtonFlipsTheFlag) {
    show(900);
    EXPECT_TRUE(toolbar->showsExpanded());
    EXPECT_TRUE(toolbar->showsUtilitiesDivider());
    // The last entry is the button that folds the others; the three before it are those the
    // fixture switched on.
    EXPECT_EQ(utilityHelps(), (std::vector<std::string>{"关闭窗口置顶", "打开历史记录", "打开设置", "极简顶栏"}));

    // Compact leaves a single button, whose press clears the flag and brings back all four.
    settings->compactToolbar = true;
    settle();
    EXPECT_EQ(utilityHelps(), std::vector<std::string>{"展开顶栏"});
    toolbar->utilities().front()->click();
    settle();
    EXPECT_FALSE(settings->compactToolbar.get());
    EXPECT_EQ(utilityHelps().size(), 4u);

    // Too narrow for the expanded buttons: the folded form, whose expand button sets the flag first.
    host->resize(560, 110);
    // The toolbar is resized by hand along with the host, because its width has to change for the
    // folding to be decided anew.
    toolbar->resize(560, SubtitleToolbarBand::height);
    settle();
    EXPECT_FALSE(toolbar->showsExpanded());
    EXPECT_EQ(utilityHelps(), std::vector<std::string>{"展开顶栏"});
    // The toolbar is folded by its width here while the flag is still false. The press flips the
    // flag whatever the reason for the folding: false to true, and with the second press back to
    // false. The button is fetched again for each press, as a render may replace it.
    toolbar->utilities().front()->click();
    EXPECT_TRUE(settings->compactToolbar.get());
    toolbar->utilities().front()->click();
    EXPECT_FALSE(settings->compactToolbar.get());

    // With every button hidden there is no divider and nothing to fold.
    settings->showPinWindowInSubtitleToolbar = false;
    settings->showSettingsInSubtitleToolbar = false;
    settings->showHistoryInSubtitleToolbar = false;
    settle();
    EXPECT_FALSE(toolbar->showsUtilitiesDivider());
    EXPECT_TRUE(toolbar->utilities().empty());
}

TEST_F(SubtitleToolbarViewTest, MenuChoicesCallTheStoreOnceAndANewSourceNameRebuildsTheRightGroup) {
    show();
    SubtitleToolbarStateTestAccess::source(*mirror, AudioSource::systemAudio(), {{5, "Built-in Microphone", true}});
    settle();
    // Taken once the first source has been shown, so that only later rebuilds count.
    const int builds = toolbar->rightGroupBuilds();
    QList<QAction*> items = toolbar->sourceMenu()->dropDown()->actions();
    ASSERT_EQ(items.size(), 6);  // title, divider, two fixed items, divider, the device
    EXPECT_EQ(items[5]->text(), "Built-in Microphone（当前默认）");
    // Choosing the entry that is already chosen must neither call the store nor lose its mark.
    // Only the device picked next gives a call, with its id 5.
    items[2]->trigger();  // "系统声音", already chosen
    EXPECT_TRUE(items[2]->isChecked());
    items[5]->trigger();
    EXPECT_EQ(calls, std::vector<std::string>{"source:microphone:5"});

    // The recorded choice did not change the mirror, so the test sets the new source itself. Its
    // name has another width, which costs one rebuild of the right group; the start of listening
    // afterwards costs none.
    SubtitleToolbarStateTestAccess::source(*mirror, AudioSource::microphone(5), {{5, "Built-in Microphone", true}});
    settle();
    EXPECT_EQ(toolbar->rightGroupBuilds(), builds + 1);
    EXPECT_EQ(toolbar->sourceMenu()->text(), "Built-in Microphone");
    SubtitleToolbarStateTestAccess::listening(*mirror, true, LiveSessionPhase::listening, 3);
    settle();
    EXPECT_EQ(toolbar->rightGroupBuilds(), builds + 1);

    // Translation off: the target menu cannot be used and the chevrons dim.
    settings->translationBackend = std::string(TranslationSupport::disabledBackendName);
    settle();
    EXPECT_TRUE(toolbar->targetMenu()->isDisabled());
    EXPECT_FALSE(toolbar->targetMenu()->isEnabled());
    EXPECT_EQ(toolbar->targetMenu()->text(), "🌐");
    EXPECT_DOUBLE_EQ(toolbar->targetMenu()->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(toolbar->chevronOpacity(), 0.28);
    // Pressed while translation is off, the toggle asks for a backend by name. Only the last call
    // is compared, because the choice of the source is already in the list.
    toolbar->translationToggle()->click();
    EXPECT_EQ(calls.back(), "backend:苹果");
}

TEST_F(SubtitleToolbarViewTest, TooltipsShowAtOnceStayInsideTheToolbarAndWaitWhileAMenuIsOpen) {
    show(900);
    ToolbarTooltipBoundary& tips = toolbar->tooltips();
    EXPECT_EQ(tips.tooltip(), nullptr);

    // The third button is the settings one, after pin and history, as the fixture shows them.
    ToolbarUtilityIconButton* settingsButton = toolbar->utilities()[2];
    subtitleToolbarHover(settingsButton, true);
    ASSERT_NE(tips.tooltip(), nullptr);
    EXPECT_EQ(tips.tooltip()->text(), "打开设置");
    const double width = ToolbarTooltipMetrics::size("打开设置").width();
    const QPoint anchor = settingsButton->mapTo(toolbar, QPoint(0, 0));
    // The tooltip wants its left edge at the button's left minus 16 minus half its width, but must
    // end 10 before the toolbar's right edge. In a toolbar 900 wide, a tooltip of 60 may start at
    // 830 at most: a button at 850 gives 804, which stands, while one at 880 would give 834 and is
    // held at 830.
    const double wanted = anchor.x() + 14 - 30 - width / 2;
    const double rightmost = toolbar->width() - 10 - width;
    EXPECT_DOUBLE_EQ(tips.tooltipTopLeft()->x(), std::min(wanted, rightmost));
    EXPECT_DOUBLE_EQ(tips.tooltipTopLeft()->y(), anchor.y() + 32);
    EXPECT_LE(tips.tooltipTopLeft()->x() + width, toolbar->width() - 10);
    subtitleToolbarHover(settingsButton, false);
    EXPECT_EQ(tips.tooltip(), nullptr);

    // A disabled button shows none.
    SubtitleToolbarStateTestAccess::visibleText(*mirror, false);
    settings->showClearSubtitlesInSubtitleToolbar = true;
    settle();
    // With no visible text there is nothing to clear, so the clear button, now first in the row,
    // is disabled. It keeps its help text and still shows no tooltip.
    subtitleToolbarHover(toolbar->utilities().front(), true);
    EXPECT_EQ(toolbar->utilities().front()->helpText(), "清空字幕");
    EXPECT_EQ(tips.tooltip(), nullptr);

    ToolbarMenuButton* source = toolbar->sourceMenu();
    // The notices are posted by hand in place of a real menu. While tracking lasts, the button
    // takes the hover but its tooltip is held back; the end notice brings it out without another
    // enter event, so the hover must be remembered meanwhile.
    notifications.post(std::string(menuDidBeginTracking));
    subtitleToolbarHover(source, true);
    EXPECT_TRUE(source->isHovered());
    EXPECT_EQ(tips.tooltip(), nullptr);
    notifications.post(std::string(menuDidEndTracking));
    ASSERT_NE(tips.tooltip(), nullptr);
    EXPECT_EQ(tips.tooltip()->text(), "选择音源");
}

TEST_F(SubtitleToolbarViewTest, TargetsWithoutAnInstalledPairAreShownDimmedWithTheReasonAndCannotBeChosen) {
    testing::ApplicationLook programLook;  // the menus as the program draws them
    show(900);
    // Finds a target by the part of its text before the tab, since a target without a pair has its
    // reason after it, as in "日本語\t未安装". Gives null if there is none.
    const auto item = [&](const QString& name) -> QAction* {
        for (QAction* action : toolbar->targetMenu()->dropDown()->actions()) {
            if (action->text().section(QLatin1Char('\t'), 0, 0) == name) return action;
        }
        return nullptr;
    };
    // Until the translator has answered, every target may be picked.
    ASSERT_NE(item(QStringLiteral("日本語")), nullptr);
    EXPECT_TRUE(item(QStringLiteral("日本語"))->isEnabled());

    settings->installedTranslationTargetsFound({"es"});
    settle();
    // The actions are looked up after the change has settled, because a refill replaces them and
    // pointers taken earlier would be dead.
    QAction* japanese = item(QStringLiteral("日本語"));
    QAction* spanish = item(QStringLiteral("Español"));
    QAction* chinese = item(QStringLiteral("中文（中国大陆）"));
    ASSERT_TRUE(japanese != nullptr && spanish != nullptr && chinese != nullptr);
    // The menu still has 21 entries: targets without a pair are dimmed, not removed.
    EXPECT_EQ(toolbar->targetMenu()->dropDown()->actions().size(), 2 + 19);
    EXPECT_FALSE(japanese->isEnabled());
    EXPECT_EQ(japanese->text(), QStringLiteral("日本語\t未安装"));
    EXPECT_TRUE(spanish->isEnabled());
    EXPECT_EQ(spanish->text(), QStringLiteral("Español"));
    // The stored target keeps its mark, dimmed like the others without a pair.
    EXPECT_TRUE(chinese->isChecked());
    EXPECT_FALSE(chinese->isEnabled());
    // A disabled action ignores trigger(), so no call is recorded until the Spanish one is
    // triggered.
    japanese->trigger();
    EXPECT_TRUE(calls.empty());
    spanish->trigger();
    EXPECT_EQ(calls, std::vector<std::string>{"target:es"});

    // As a person sees the open menu: the Japanese row's text stands out less from the menu than the Spanish row's.
    QMenu* menu = toolbar->targetMenu()->dropDown();
    // popup() returns at once, unlike exec(), so the test can go on with the menu open.
    menu->popup(toolbar->targetMenu()->mapToGlobal(QPoint(0, toolbar->targetMenu()->height())));
    settle();
    const QImage look = menu->grab().toImage();
    // Gives the greatest distance in grey between a pixel of the row and its backdrop, which is
    // sampled 2 pixels in from the left edge, before any text. With a backdrop of 40, text
    // reaching 220 gives 180 and dimmed text reaching 110 gives 70; the check below then holds, as
    // 70 + 20 is less than 180.
    const auto contrast = [&](QAction* action) {
        const QRect row = menu->actionGeometry(action);
        const int backdrop = qGray(look.pixel(row.left() + 2, row.center().y()));
        int most = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) most = std::max(most, std::abs(qGray(look.pixel(x, y)) - backdrop));
        }
        return most;
    };
    EXPECT_LT(contrast(japanese) + 20, contrast(spanish));
    EXPECT_TRUE(testing::saveScreenshots(*menu, "toolbar-target-menu-not-installed"));
    // A screen reader hears the menu open on the chosen target, dimmed or not, and the arrows stop on a target
    // without a pair, read with its reason and as unavailable, rather than skipping it.
    const auto readerItem = [&](QAction* action) -> QAccessibleInterface* {
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(menu);
        for (int index = 0; reader != nullptr && index < reader->childCount(); ++index) {
            if (reader->child(index)->object() == action) return reader->child(index);
        }
        return nullptr;
    };
    EXPECT_EQ(menu->activeAction(), chinese);
    ASSERT_NE(readerItem(chinese), nullptr);
    EXPECT_TRUE(readerItem(chinese)->state().focused);
    // Japanese follows the stored target in the menu, so one step down must land on it although it
    // is disabled.
    QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), japanese);
    ASSERT_NE(readerItem(japanese), nullptr);
    EXPECT_TRUE(readerItem(japanese)->state().focused);
    EXPECT_TRUE(readerItem(japanese)->state().disabled);
    EXPECT_TRUE(readerItem(japanese)->text(QAccessible::Name).contains(QStringLiteral("未安装")));
    // Return on the unavailable target chooses nothing: the list of calls still ends with the
    // Spanish choice made before.
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(calls, std::vector<std::string>{"target:es"});
    menu->hide();
    settle();
}

TEST_F(SubtitleToolbarViewTest, AMenuClosedAwayFromItsButtonLeavesNoHoverFillAndNoTooltip) {
    show(900);
    ToolbarMenuButton* target = toolbar->targetMenu();
    ASSERT_TRUE(target->isEnabled());
    // The button at rest, kept for comparison: the hover must change this picture, and the closed
    // menu must bring it back exactly.
    const QImage calm = target->grab().toImage();
    // The real cursor is moved as well as the event sent, because this test is about where the
    // pointer is when the menu closes.
    QCursor::setPos(target->mapToGlobal(QPoint(4, 4)));
    subtitleToolbarHover(target, true);
    ASSERT_NE(toolbar->tooltips().tooltip(), nullptr);
    EXPECT_EQ(toolbar->tooltips().tooltip()->text(), "选择翻译语言");
    EXPECT_NE(target->grab().toImage(), calm);  // the hover fill

    // The menu opens, the pointer goes down to an item and the item is chosen: the menu closes with the pointer
    // away from the button, and no leave event comes.
    QMenu* menu = target->dropDown();
    ASSERT_FALSE(menu->actions().isEmpty());
    menu->popup(target->mapToGlobal(QPoint(0, target->height())));
    settle();
    // No notice is posted by hand this time; opening the real menu has to take the tooltip away.
    EXPECT_EQ(toolbar->tooltips().tooltip(), nullptr);
    // The pointer is put 200 below the button's top before the menu closes, and no leave event is
    // sent. The button must find out by itself that it is no longer hovered.
    QCursor::setPos(target->mapToGlobal(QPoint(4, 200)));
    menu->actions().back()->trigger();
    menu->hide();
    settle();
    EXPECT_FALSE(target->isHovered());
    EXPECT_EQ(toolbar->tooltips().tooltip(), nullptr);
    EXPECT_EQ(target->grab().toImage(), calm);
}

// Takes pictures of the toolbar's main states and its three menus. It checks that each was saved
// and compares none of them itself, so the looks are for a person to judge.
TEST_F(SubtitleToolbarViewTest, Screenshots) {
    settings->showLayoutModeInSubtitleToolbar = true;
    settings->showSwapCaptionOrderInSubtitleToolbar = true;
    settings->showCopyBilingualInSubtitleToolbar = true;
    settings->showCopyOriginalInSubtitleToolbar = true;
    settings->showClearSubtitlesInSubtitleToolbar = true;
    SubtitleToolbarStateTestAccess::visibleText(*mirror, true);
    show(1000);
    EXPECT_TRUE(testing::saveScreenshots(*host, "toolbar-expanded-idle"));

    SubtitleToolbarStateTestAccess::listening(*mirror, true, LiveSessionPhase::listening, 7);
    settle();
    EXPECT_TRUE(testing::saveScreenshots(*host, "toolbar-listening"));
    SubtitleToolbarStateTestAccess::listening(*mirror, false, LiveSessionPhase::stopping, 0);
    settle();
    EXPECT_TRUE(testing::saveScreenshots(*host, "toolbar-stopping"));
    // Not settled on its own; the settle() after the next two settings carries all three changes
    // together.
    SubtitleToolbarStateTestAccess::listening(*mirror, false, LiveSessionPhase::idle, 0);

    settings->compactToolbar = true;
    settings->translationBackend = std::string(TranslationSupport::disabledBackendName);
    settle();
    EXPECT_TRUE(testing::saveScreenshots(*host, "toolbar-compact-translation-off"));
    settings->compactToolbar = false;
    settings->translationBackend = std::string(TranslationSupport::apertiumBackendName);
    settle();

    // The fold button stands last and so nearest the right edge, where the tooltip has to be
    // pushed inwards. If the last button is not that one, the first is hovered instead.
    subtitleToolbarHover(toolbar->utilities().back()->helpText() == "极简顶栏" ? toolbar->utilities().back()
                                                                              : toolbar->utilities().front(),
                         true);
    ASSERT_TRUE(testing::processEventsUntil([&] { return toolbar->tooltips().tooltip() != nullptr; }));
    QApplication::processEvents();
    // Let the fade-in end before the picture.
    QElapsedTimer wait;
    wait.start();
    // The condition is real elapsed time, as the fade runs on Qt's clock and not on the fake
    // timers. Three times its length leaves room for late frames.
    testing::processEventsUntil([&] { return wait.elapsed() > ToolbarTooltipBoundary::animationMilliseconds * 3; });
    EXPECT_TRUE(testing::saveScreenshots(*host, "toolbar-tooltip-right-edge"));
    subtitleToolbarHover(toolbar->utilities().back(), false);

    SubtitleToolbarStateTestAccess::source(*mirror, AudioSource::microphone(5),
                                           {{5, "Built-in Microphone", true}, {6, "USB Headset", false}});
    settle();
    // Each menu is hidden, and its events handled, before the next one opens, so that no picture
    // is taken with two of them open.
    for (const auto& [menu, name] : {std::pair{toolbar->sourceMenu(), "toolbar-source-menu"},
                                     std::pair{toolbar->targetMenu(), "toolbar-target-menu"},
                                     std::pair{toolbar->recognitionMenu(), "toolbar-recognition-menu"}}) {
        QMenu* dropDown = menu->dropDown();
        dropDown->popup(menu->mapToGlobal(QPoint(0, menu->height())));
        QApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshots(*dropDown, name));
        dropDown->hide();
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace lumenvale
