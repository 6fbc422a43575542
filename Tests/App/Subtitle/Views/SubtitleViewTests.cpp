/*
 * Drives a whole SubtitleView, with its stage, toolbar band, toast and caption lists, and checks
 * what a person would see: widget state, geometry and pixels of grabbed images. A test writes
 * settings, makes a view, pushes a frame into the shared display store or changes the hover state,
 * and then settles. Time passes for the chrome, the reveal and the toast when a test advances the
 * manual timers, so an advance is normally followed by another settle before anything is read.
 * Settings are mostly written before the view is built, and frames are pushed after it. The last
 * part checks the menu tracking monitor separately and writes reference screenshots.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "App/Session/AppNotificationNames.hpp"
#include "App/Session/Shared/LiveCaptionUserMessages.hpp"
#include "App/Subtitle/Views/CaptionRow.hpp"
#include "App/Subtitle/Views/CaptionScrollArea.hpp"
#include "App/Subtitle/Views/CaptionTextView.hpp"
#include "App/Subtitle/Views/LiveCaptionList.hpp"
#include "App/Subtitle/Views/MenuTrackingMonitor.hpp"
#include "App/Subtitle/Views/SubtitleCaptionContent.hpp"
#include "App/Subtitle/Views/SubtitleCaptionEmptyView.hpp"
#include "App/Subtitle/Views/SubtitleCaptionStage.hpp"
#include "App/Subtitle/Views/SubtitleStoppingPill.hpp"
#include "App/Subtitle/Views/SubtitleToastView.hpp"
#include "App/Subtitle/Views/SubtitleToolbarBand.hpp"
#include "App/Subtitle/Views/SubtitleView.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/RoundedWindow.hpp"
#include "App/Window/Views/WindowControlButton.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Subtitle/SubtitleCaptionFixtures.hpp"
#include "Tests/App/Subtitle/SubtitleChromeHarness.hpp"
#include "Tests/App/Subtitle/Views/CaptionTextPixels.hpp"
#include "Tests/App/Support/QtCutWidgets.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Builds a frame without captions. The translation revision is left at its default, so a caller
// that adds translations sets that one itself, as captionsFrame does.
LiveCaptionDisplayFrame subtitleViewFrame(LiveSessionPhase phase, std::string status, int revision) {
    LiveCaptionDisplayFrame frame;
    frame.sessionPhase = phase;
    frame.statusMessage = std::move(status);
    frame.sourceRevision = revision;
    return frame;
}

// The three caption layouts a person can pick.
struct LayoutCase {
    // Goes into the failure trace and into screenshot file names, so two cases with the same name
    // would overwrite each other's images.
    const char* name;
    // Written to softTranslationEnabled before the view is made; it also decides whether the
    // fixture sentences carry a translation.
    bool translation;
    SubtitleLayoutMode mode;
};

// The source case also has bilingualCompare as its mode, with translation off. A test that
// branches on the mode therefore treats source and compare alike and singles out lyrics.
std::vector<LayoutCase> layoutCases() {
    return {
        {"source", false, SubtitleLayoutMode::bilingualCompare},
        {"compare", true, SubtitleLayoutMode::bilingualCompare},
        {"lyrics", true, SubtitleLayoutMode::lyrics},
    };
}

// A listening frame with these settled sentences, each translated when asked.
LiveCaptionDisplayFrame captionsFrame(const std::vector<std::string>& sentences, bool translated, int revision) {
    LiveCaptionDisplayFrame frame = subtitleViewFrame(LiveSessionPhase::listening, "", revision);
    for (const std::string& text : sentences) {
        // The translation goes in twice when asked for: inside the segment and in the frame's own
        // translation tail. Both tails then have one entry per sentence, in the same order.
        frame.sourceTextTail.push_back(testing::captionFixtureSegment(text, translated ? "一句译文" : ""));
        if (translated) frame.translationTail.push_back("一句译文");
    }
    // Source and translation revisions move together, so a new frame counts as new for both sides
    // whichever layout reads it.
    frame.translationRevision = revision;
    return frame;
}

// Fixture for the view tests. The main queue, timers, notifications, chrome and fake pointer that
// the tests steer are not declared here but come from the two bases, so they exist before the
// members below and outlive them.
class SubtitleViewTest : public AppSettingsFixture, protected testing::SubtitleChromeHarness {
protected:
    // The Qt application comes first because no widget can be made without one. The two settings
    // stores take a reference to the loaded settings, so they are built in the body after load()
    // and held by pointer rather than made in the initializer list.
    SubtitleViewTest() {
        testing::qtTestApplication();
        load();
        captionSettings = std::make_unique<SubtitleCaptionSettingsStore>(*settings, main);
        windowSettings = std::make_unique<SubtitleWindowSettingsStore>(*settings, main);
    }

    // Wires a view to the fixture's stores, chrome and display. The two callbacks capture the
    // fixture and count calls, so a view must be gone before the fixture is. Views made in one
    // test share all of that state: a setting, hover state or frame left by one loop turn is still
    // there for the next.
    std::unique_ptr<SubtitleView> makeView() {
        SubtitleRootState::Environment root{main, timers, notifications, windowSystem, chrome, *windowSettings};
        root.stopListeningForDisappear = [this] { ++stops; };
        SubtitleView::Environment environment{root, *captionSettings, display, SystemClock::shared()};
        environment.startListening = [this] { ++starts; };
        auto view = std::make_unique<SubtitleView>(std::move(environment));
        // The geometry expectations below are worked out from this size, for example the stage's
        // 900 - 26 by 540 - 20.
        view->resize(900, 540);
        return view;
    }

    // Runs queued work first and Qt events second, because the queued work changes widgets and
    // those changes post layout and paint events. It does not move the manual timers, so anything
    // delayed needs timers.advance() before it, and another settle() after.
    void settle() {
        main.runUntilIdle();
        QApplication::processEvents();
    }

    // A new view as the content of `window`, shown; the window owns it.
    SubtitleView* showHosted(LumenvaleHostWindow& window) {
        // release() hands the view to the window, so the returned pointer is a plain observer and
        // dangles once the window is destroyed.
        SubtitleView* hosted = makeView().release();
        window.setRootView(hosted);
        window.show();
        settle();
        return hosted;
    }

    // One store for the whole test, so the tests that loop over layouts mostly keep a running
    // revision instead of starting again at 1 with each new view.
    LiveCaptionDisplayStore display{clock, notifications};
    std::unique_ptr<SubtitleCaptionSettingsStore> captionSettings;
    std::unique_ptr<SubtitleWindowSettingsStore> windowSettings;
    // Counts stopListeningForDisappear calls. The exact number matters: a view that reports
    // leaving twice is as wrong as one that never does.
    int stops = 0;
    // Counts startListening calls, which the idle badge makes when clicked.
    int starts = 0;
};

// Feeds one frame per phase and compares which of the three overlays of the stage shows: the empty
// view with its presentation, the stopping pill, or the captions, which stay hidden since no frame
// here has any.
TEST_F(SubtitleViewTest, TheStageShowsThePresentationOfEachFrame) {
    auto view = makeView();
    view->show();
    settle();
    SubtitleCaptionStage& stage = *view->captionStage();
    // The stage is inset 13 points at each side and starts 20 below the top, reaching the bottom
    // edge: 874 by 520 in a 900 by 540 view.
    EXPECT_EQ(stage.geometry(), QRect(13, 20, 900 - 26, 540 - 20));
    using Presentation = SubtitleCaptionStageModel::CaptionEmptyPresentation;
    // An unset presentation means the empty view has to be hidden, in which case its presentation
    // value is not looked at.
    struct Case {
        LiveSessionPhase phase;
        std::string status;
        std::optional<Presentation> presentation;
        bool pill;
    };
    // The phase alone does not settle the presentation: listening appears twice and the status
    // text tells silent from checking. A failed session falls back to the idle presentation,
    // whatever its message says.
    const std::vector<Case> cases = {
        {LiveSessionPhase::listening, "", Presentation::checking, false},
        {LiveSessionPhase::listening, LiveCaptionUserMessages::silentTitle(), Presentation::silent, false},
        {LiveSessionPhase::stopping, "", std::nullopt, true},
        {LiveSessionPhase::failed, "出错", Presentation::idle, false},
    };
    int revision = 0;
    for (const Case& c : cases) {
        display.update(subtitleViewFrame(c.phase, c.status, ++revision));
        settle();
        EXPECT_EQ(stage.emptyView()->isVisible(), c.presentation.has_value());
        if (c.presentation) {
            EXPECT_EQ(stage.emptyView()->presentation(), *c.presentation);
        }
        EXPECT_EQ(stage.stoppingPill()->isVisible(), c.pill);
        EXPECT_FALSE(stage.captionContent()->isVisible());
    }
    // The last case hid the pill again, but a hidden widget keeps its geometry, so the place it
    // had can still be measured.
    const QRect pill = stage.stoppingPill()->geometry();
    EXPECT_EQ(pill.height(), 26);
    EXPECT_EQ(pill.top(), 10);
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1. In
    // the 874 wide stage the pill's edge lands at 858.
    EXPECT_EQ(pill.right() + 1, stage.width() - 16);
}

// The pulse has to stop for three different reasons, each tried from a pulsing state: captions
// cover the badge, the view is hidden, and the phase moves on to idle.
TEST_F(SubtitleViewTest, TheCheckingBadgePulsesOnlyWhileChecking) {
    auto view = makeView();
    view->show();
    display.update(subtitleViewFrame(LiveSessionPhase::loading, "", 1));
    settle();
    EXPECT_TRUE(view->captionStage()->emptyView()->isPulsing());
    // Captions cover the badge, then a new session clears them; the window hidden stops it too.
    display.update(captionsFrame({"Hello there."}, false, 2));
    settle();
    EXPECT_FALSE(view->captionStage()->emptyView()->isVisible());
    EXPECT_FALSE(view->captionStage()->emptyView()->isPulsing());
    display.update(subtitleViewFrame(LiveSessionPhase::listening, "", 3));
    settle();
    EXPECT_TRUE(view->captionStage()->emptyView()->isPulsing());
    // No settle() follows on purpose: Qt delivers hide and show events before the call returns, so
    // the pulse must already have stopped, and below started again, without any queued work.
    view->hide();
    EXPECT_FALSE(view->captionStage()->emptyView()->isPulsing());
    view->show();
    EXPECT_TRUE(view->captionStage()->emptyView()->isPulsing());
    display.update(subtitleViewFrame(LiveSessionPhase::idle, "", 4));
    settle();
    EXPECT_FALSE(view->captionStage()->emptyView()->isPulsing());
    // These are called on the class with the pulse passed in, so the values can be checked exactly
    // without catching a running animation at the right moment.
    EXPECT_DOUBLE_EQ(SubtitleCaptionEmptyView::iconScale(SubtitleCaptionEmptyView::Presentation::checking, true, 1),
                     1.04);
    EXPECT_DOUBLE_EQ(SubtitleCaptionEmptyView::iconOpacity(SubtitleCaptionEmptyView::Presentation::checking, true, 0),
                     0.58);
}

// The band follows the hover state after a delay and the toast follows a notification for as long
// as its payload says. Both are moved along by the manual timers, so no real time is waited for.
TEST_F(SubtitleViewTest, TheBandAndTheToastFollowTheirStates) {
    auto view = makeView();
    view->show();
    settle();
    EXPECT_TRUE(view->toolbarBand()->isPresented());
    EXPECT_EQ(view->toolbarBand()->geometry(), QRect(0, 0, 900, 46));
    chrome.setBodyHovering(false);
    // Long enough for the chrome's hide delay to run out; hovering ending does not hide the band
    // by itself.
    timers.advance(0.2);
    settle();
    EXPECT_FALSE(view->toolbarBand()->isPresented());
    // The faded band still lies over the top 46 points, so unless it lets mouse events through it
    // would swallow clicks meant for what is under it.
    EXPECT_TRUE(view->toolbarBand()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The payload's last value is the toast's lifetime in seconds, which is why advancing by 1.0
    // below ends it.
    notifications.post(std::string(showHudToast), HudToastPayload{"doc.on.doc.fill", std::string(), 1.0});
    settle();
    EXPECT_TRUE(view->toastView()->isVisible());
    EXPECT_EQ(view->toastView()->size(), QSize(220, 136));
    // Both centres round the same way: a 220 by 136 toast at 340, 202 and the 900 by 540 view each
    // give 449, 269 in whole pixels.
    EXPECT_EQ(view->toastView()->geometry().center(), view->rect().center());
    timers.advance(1.0);
    settle();
    EXPECT_FALSE(view->toastView()->isPresented());
}

// Hiding, minimizing, restoring and switching keep-above are comings and goings that a running
// session has to survive. Being taken out of the window is the one step here that counts as
// leaving.
TEST_F(SubtitleViewTest, OnlyLeavingTheWindowForGoodStopsTheSession) {
    // 900 by 540 is the size the window opens with and 650 by 46 is its minimum; the other tests
    // use the same recipe.
    LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    SubtitleView* hosted = showHosted(window);
    window.hide();
    settle();
    window.show();
    window.showMinimized();
    settle();
    window.showNormal();
    window.setKeepAbove(true);
    window.setKeepAbove(false);
    // Flips the setting from whatever it was, so keep-on-top also changes by way of the stored
    // preference and not just by the direct calls above.
    settings->keepOnTop = !settings->keepOnTop.get();
    settle();
    EXPECT_EQ(stops, 0);

    // Clearing the parent also takes ownership away from the window, which is why the test deletes
    // the view itself afterwards.
    hosted->setParent(nullptr);  // the view is taken out of the window
    EXPECT_EQ(stops, 1);
    delete hosted;  // and destroyed afterwards: it had already left
    EXPECT_EQ(stops, 1);

    // Moving a fresh view into a window and showing it must not count as a disappearance either,
    // so the total stays where the first view left it.
    auto another = makeView();
    LumenvaleHostWindow second({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    second.setRootView(another.release());
    second.show();
    settle();
    EXPECT_EQ(stops, 1);
}

// No leave event is sent in this test. The chrome has to find out by its own periodic look at the
// pointer that nobody is there, and then hide after the usual delay.
TEST_F(SubtitleViewTest, TheChromeHidesOnceThePointerIsOutsideHoweverItGotThere) {
    LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    SubtitleView* view = showHosted(window);
    const QRect band(0, 0, view->width(), SubtitleView::topbarHeight);
    // Compares pixels as well as state: the strip across the top also holds the window's buttons,
    // so a control left on screen shows up even when the band reports itself hidden.
    const auto bandLook = [&] { return window.grab(band).toImage(); };
    WindowControlButton* close = window.button(WindowControlButton::Kind::close);
    // Hidden after a leave, as before.
    chrome.setBodyHovering(false);
    // The extra 0.01 steps clearly past the deadline, so the result does not hang on how a timer
    // due exactly now is treated.
    timers.advance(SubtitleChromeState::hideDelay + 0.01);
    settle();
    ASSERT_FALSE(view->toolbarBand()->isPresented());
    // Reference for the hidden look. It is taken once, before the loop, and each way the pointer
    // gets out has to end in exactly these pixels.
    const QImage hidden = bandLook();

    // Three ways the pointer ends up outside with no leave event: the window dragged away by the window manager,
    // another window raised over it and sent back, a pointer that simply was outside when the chrome came up.
    for (const char* road : {"moved", "restacked", "never inside"}) {
        SCOPED_TRACE(road);
        // Sets what the presence check will find. In the last case the pointer is already outside
        // when the chrome comes up, so there is no change from inside to outside to notice.
        pointer.inside = std::string_view(road) != "never inside";
        chrome.setBodyHovering(true);
        settle();
        ASSERT_TRUE(view->toolbarBand()->isPresented());
        EXPECT_TRUE(close->isVisible());
        EXPECT_NE(bandLook(), hidden);
        pointer.inside = false;
        // Still shown while the pointer is looked at less than once.
        timers.advance(SubtitleChromeState::presenceCheckInterval / 2);
        settle();
        EXPECT_TRUE(view->toolbarBand()->isPresented());
        // The second half completes one check interval, at which the chrome finds the pointer
        // gone, and the hide delay starts from there. The longest wait is thus one interval plus
        // one delay.
        timers.advance(SubtitleChromeState::presenceCheckInterval / 2 + SubtitleChromeState::hideDelay + 0.01);
        settle();
        EXPECT_FALSE(view->toolbarBand()->isPresented());
        EXPECT_FALSE(close->isVisible());
        EXPECT_EQ(bandLook(), hidden);
    }
    // With the pointer inside the whole time, the chrome stays.
    pointer.inside = true;
    chrome.setBodyHovering(true);
    // Five intervals give the check several chances to go wrong; a single one could pass merely
    // because the hide delay had not run out yet.
    timers.advance(5 * SubtitleChromeState::presenceCheckInterval);
    settle();
    EXPECT_TRUE(view->toolbarBand()->isPresented());
}

// A drag by the body hands the pointer to the window manager: the window sees it leave, and no enter comes when the
// window manager lets go. The chrome comes back where the moved window finds the pointer resting, with no motion.
TEST_F(SubtitleViewTest, TheChromeComesBackWhenAWindowManagerDragEndsWithThePointerInside) {
    LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    SubtitleView* view = showHosted(window);
    const QRect band(0, 0, view->width(), SubtitleView::topbarHeight);
    WindowControlButton* close = window.button(WindowControlButton::Kind::close);
    // Set before the leave event, so that the periodic check agrees with the event and does not
    // keep the chrome up.
    pointer.inside = false;
    QEvent leave(QEvent::Leave);
    // Sent to the QWindow rather than to the widget, which is the way the platform reports it; the
    // code under test has to pick it up from there.
    QApplication::sendEvent(window.windowHandle(), &leave);
    // Covers the hide delay and a full check interval together, so the chrome is down whichever of
    // the two led to it.
    timers.advance(SubtitleChromeState::hideDelay + SubtitleChromeState::presenceCheckInterval + 0.01);
    settle();
    ASSERT_FALSE(view->toolbarBand()->isPresented());
    const QImage hidden = window.grab(band).toImage();

    struct Case {
        const char* name;
        QPoint pointer;  // where it rests, in the window
        // Does double duty: it is what the fake pointer reports and what the band, the close
        // button and the pixels are expected to show.
        bool shown;
    };
    // The outside case comes first because it needs the chrome still hidden. After the inside case
    // the chrome is up, and a wrong or a right answer for outside could no longer be told apart.
    for (const Case& c : {Case{"outside", QPoint(-40, 200), false}, Case{"inside", QPoint(450, 300), true}}) {
        SCOPED_TRACE(c.name);
        pointer.inside = c.shown;
        // Moves the real cursor to match the fake pointer, so code that asks either one gets the
        // same answer.
        QCursor::setPos(window.mapToGlobal(c.pointer));
        // QMoveEvent takes the new position first and the old one second. Only the event is
        // delivered; the window itself stays where it is, so the mapped cursor position above
        // remains valid.
        QMoveEvent moved(window.pos() + QPoint(30, 20), window.pos());
        QApplication::sendEvent(window.windowHandle(), &moved);
        settle();
        EXPECT_EQ(view->toolbarBand()->isPresented(), c.shown);
        EXPECT_EQ(close->isVisible(), c.shown);
        // Compares two truth values: the strip must differ from the hidden look exactly when the
        // chrome is expected.
        EXPECT_EQ(window.grab(band).toImage() != hidden, c.shown);
    }
}

// First ties the click target to what is drawn, by counting pixels in and beside it, and then
// clicks inside and outside of it. Without the first half a target in the wrong place could still
// pass the clicks.
TEST_F(SubtitleViewTest, AClickOnTheIdleBadgeOrItsTextsStartsListening) {
    LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    auto owned = makeView();
    SubtitleView* view = owned.get();
    window.setRootView(owned.release());
    window.show();
    display.update(subtitleViewFrame(LiveSessionPhase::idle, "", 1));
    settle();
    SubtitleCaptionEmptyView& empty = *view->captionStage()->emptyView();
    ASSERT_TRUE(empty.isVisible());
    ASSERT_EQ(empty.presentation(), SubtitleCaptionEmptyView::Presentation::idle);
    // In the empty view's own coordinates. The grab below starts at that view's origin, so the
    // same rectangle can be used on the image.
    const QRect target = empty.startTarget();
    ASSERT_FALSE(target.isEmpty());
    // The target is where the badge and the title are drawn: lit pixels at its leading and trailing parts.
    // As a person sees it: the window's grab over the empty view, on the subtitle body's colour.
    const QImage look = window.grab(QRect(empty.mapTo(&window, QPoint()), empty.size())).toImage();
    // Kept for looking at; the test does not depend on the file being written.
    look.save(QString::fromStdString((testing::screenshotsDirectory() / "idle-badge-target.png").string()));
    // Drawn pixels stand out from the view's own backdrop, taken in its corner.
    const QRgb backdrop = look.pixel(1, 1);
    // Counts the pixels of an area that differ from the backdrop. QRect's right() and bottom() are
    // still inside the rectangle, so both loops include them.
    const auto lit = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = look.pixel(x, y);
                // The comparison is made before the addition, so each pixel adds 0 or 1. A grey
                // difference of 20 with an alpha difference of 10 makes 30 and counts; 15 with 5
                // makes 20 and does not. Alpha is included because the body may be translucent.
                count += std::abs(qGray(pixel) - qGray(backdrop)) + std::abs(qAlpha(pixel) - qAlpha(backdrop)) > 24;
            }
        }
        return count;
    };
    // The badge's 42 by 42 square has 1764 pixels, so more than 200 lit ones means something solid
    // is drawn there and not just stray edges.
    EXPECT_GT(lit(QRect(target.topLeft(), QSize(42, 42))), 200);
    EXPECT_GT(lit(QRect(target.right() - 40, target.top(), 40, target.height())), 20);
    // Nothing may be drawn just past the trailing edge; otherwise the title would run on beyond
    // the part that can be clicked.
    EXPECT_EQ(lit(QRect(target.right() + 4, target.top(), 30, target.height())), 0);

    // Clicks on the badge and on the title start; a press beside them goes to the window, as before.
    const auto clickAt = [&](QPoint inEmpty) {
        const QPoint at = empty.mapTo(&window, inEmpty);
        // Finds the innermost visible child at that point, the widget a real click would reach.
        // Sending to the empty view directly would miss another widget lying on top of it.
        QWidget* under = window.childAt(at);
        // An ASSERT inside a lambda leaves the lambda and not the test, so after a failure here
        // the counts below fail as well.
        ASSERT_NE(under, nullptr);
        const QPoint local = under->mapFrom(&window, at);
        QMouseEvent press(QEvent::MouseButtonPress, local, under->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(under, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, under->mapToGlobal(local), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(under, &release);
        settle();
    };
    // 21 points in from both edges is the middle of the 42 point badge.
    clickAt(target.topLeft() + QPoint(21, 21));
    EXPECT_EQ(starts, 1);
    clickAt(QPoint(target.right() - 10, target.top() + 12));
    EXPECT_EQ(starts, 2);
    // This press and the next, beside the title and in the view's corner, have to leave the count
    // at 2.
    clickAt(QPoint(target.right() + 40, target.center().y()));
    clickAt(QPoint(10, 10));
    EXPECT_EQ(starts, 2);

    // Checking and silent presentations take no click.
    display.update(subtitleViewFrame(LiveSessionPhase::listening, "", 2));
    settle();
    EXPECT_TRUE(empty.startTarget().isEmpty());
}

// The window owns the view, so resetting it closes and destroys both at once. The count must be
// exactly 1, although the view is both leaving its window and being destroyed.
TEST_F(SubtitleViewTest, DestroyingTheHostedViewStopsTheSession) {
    auto window = std::make_unique<LumenvaleHostWindow>(
        LumenvaleHostWindow::Recipe{QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    window->setRootView(makeView().release());
    window->show();
    settle();
    window.reset();
    EXPECT_EQ(stops, 1);
}

// Samples the picture along two columns in each layout and compares it with the bare body, so a
// list or viewport that paints a background of its own is caught even when it is faint.
TEST_F(SubtitleViewTest, CaptionsSitOnTheBodyColourInBothLayouts) {
    settings->bgColorHex = 0x142A66;  // dark blue
    settings->bgOpacity = 60;
    int revision = 0;
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        settings->softTranslationEnabled = c.translation;
        settings->subtitleLayoutMode = c.mode;
        auto view = makeView();
        view->show();
        // The band has to be out of the way, since its own look over the top of the stage would
        // count as a difference from the body.
        chrome.setBodyHovering(false);
        timers.advance(0.2);
        display.update(captionsFrame({"One", "Two", "Three"}, c.translation, ++revision));
        settle();
        timers.advance(1.0);  // the streaming reveal finishes
        settle();
        SubtitleCaptionStage& stage = *view->captionStage();
        ASSERT_TRUE(stage.captionContent()->isVisible());
        const SubtitleCaptionContent& captions = *stage.captions();
        int lists = 0;
        for (const LiveCaptionList* list : {captions.sourceList(), captions.translationList(), captions.compareList()}) {
            // A layout creates just the lists it needs; the getters give null for the others.
            if (list == nullptr) continue;
            ++lists;
            ASSERT_FALSE(list->orderedRows().empty());
        }
        // Lyrics has one list for the source and one for the translation; the other two cases put
        // everything into a single list.
        EXPECT_EQ(lists, c.mode == SubtitleLayoutMode::lyrics ? 2 : 1);
        // The lyrics seam is a drawn line of its own.
        const QRect seam = captions.seam() != nullptr && captions.seam()->isVisible()
                               ? QRect(captions.seam()->mapTo(view.get(), QPoint()), captions.seam()->size())
                               : QRect();
        const QImage shot = view->grab().toImage();
        EXPECT_TRUE(testing::saveScreenshots(*view, std::string("SubtitleView-captions-") + c.name));
        // The body beside the stage is the reference: dark blue at 60 %.
        const QColor body = shot.pixelColor(5, 300);
        // The setting is in percent while the grab keeps real alpha, so 60 should come out near
        // 0.6, or 153 of 255.
        EXPECT_NEAR(body.alphaF(), 0.6, 0.02);
        EXPECT_GT(body.blue(), body.red());
        // Right of the short lines, between and below the rows, down the whole stage, in every list.
        const QRect stageRect = stage.geometry();
        // With the stage at x 13 to 886 the columns are 410 and 846, to the right of the one-word
        // captions, so text does not get in the way.
        for (const int x : {stageRect.left() + stageRect.width() / 2 - 40, stageRect.right() - 40}) {
            // Starts just below the band's place and ends 30 above the stage's last row. Steps of
            // 7 are fine enough to meet rows, gaps and the empty room below them.
            for (int y = SubtitleToolbarBand::height + 4; y < stageRect.bottom() - 30; y += 7) {
                // The seam is widened by 2 points above and below for its soft edges. Without a
                // seam the rectangle has no width and contains no point, so nothing is skipped.
                if (seam.adjusted(0, -2, 0, 2).contains(x, y)) continue;
                const QColor seen = shot.pixelColor(x, y);
                // A tolerance of 3 in 255 takes up the rounding that blending translucent colours
                // brings.
                if (std::abs(seen.alpha() - body.alpha()) > 3 || std::abs(seen.blue() - body.blue()) > 3 ||
                    std::abs(seen.red() - body.red()) > 3) {
                    ADD_FAILURE() << "at " << x << "," << y << " rgba " << seen.red() << "," << seen.green() << ","
                                  << seen.blue() << "," << seen.alpha();
                    // Leaves the column at its first bad pixel, so one stray background gives one
                    // message per column instead of dozens.
                    break;
                }
            }
        }
    }
}

// Scrolls the topmost list back to its start and checks that the first row clears the band, then
// hides the band and checks that the space is given back.
TEST_F(SubtitleViewTest, NoCaptionRowLiesUnderTheToolbarBandWhileItShows) {
    int revision = 0;
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        settings->softTranslationEnabled = c.translation;
        settings->subtitleLayoutMode = c.mode;
        auto view = makeView();
        view->show();
        std::vector<std::string> sentences;
        // Thirty rows are more than the stage can hold, which gives the list something to scroll;
        // the maximum is asserted further down.
        for (int i = 0; i < 30; ++i) sentences.push_back("Sentence number " + std::to_string(i) + " of a long talk.");
        display.update(captionsFrame(sentences, c.translation, ++revision));
        settle();
        timers.advance(1.0);
        settle();
        const SubtitleCaptionContent& captions = *view->captionStage()->captions();
        // The list at the top of the stage.
        LiveCaptionList* top = nullptr;
        for (LiveCaptionList* list : {captions.sourceList(), captions.translationList(), captions.compareList()}) {
            // Picks the list with the smallest y in the view. Just that one can meet the band, and
            // with a single list the choice is trivial.
            if (list != nullptr && (top == nullptr || list->mapTo(view.get(), QPoint()).y() <
                                                          top->mapTo(view.get(), QPoint()).y())) {
                top = list;
            }
        }
        ASSERT_NE(top, nullptr);
        // Wheeled back to the very top, the pointer over the window: the band shows.
        QScrollBar* bar = top->scrollArea()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        // The limit of 100 notches ends the loop if the wheel has no effect; the assertion after
        // it then reports the position that was reached.
        for (int i = 0; i < 100 && bar->value() > 0; ++i) {
            const QPointF at(100, 100);
            // A positive angle delta scrolls back towards the start, and 120 is one notch of an
            // ordinary wheel.
            QWheelEvent wheel(at, top->scrollArea()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(top->scrollArea()->viewport(), &wheel);
            // Time has to pass between notches so that timer work set off by the wheel can run
            // before the next one.
            timers.advance(0.3);
            settle();
        }
        ASSERT_EQ(bar->value(), 0);
        chrome.setBodyHovering(true);
        settle();
        ASSERT_TRUE(view->toolbarBand()->isPresented());
        // Measured afresh at each call, because the rows move when the band comes or goes.
        const auto firstRowTop = [&] {
            const CaptionRow* first = top->orderedRows().front();
            return first->mapTo(view.get(), QPoint()).y();
        };
        const auto viewportTop = [&] { return top->scrollArea()->viewport()->mapTo(view.get(), QPoint()).y(); };
        // The scroll position is 0 here, so the first row's place is not hidden by scrolling. The
        // viewport is checked too, since a row could clear the band by its padding alone and slide
        // under it once scrolled.
        EXPECT_GE(firstRowTop(), SubtitleToolbarBand::height);
        EXPECT_GE(viewportTop(), SubtitleToolbarBand::height);
        EXPECT_TRUE(testing::saveScreenshots(*view, std::string("SubtitleView-band-over-top-") + c.name));
        // The band hides with the pointer gone: the captions use the stage's whole height again.
        chrome.setBodyHovering(false);
        timers.advance(0.2);
        settle();
        ASSERT_FALSE(view->toolbarBand()->isPresented());
        // With the band gone the viewport starts at the list's own top, so no gap is left where
        // the band was.
        EXPECT_EQ(viewportTop(), top->mapTo(view.get(), QPoint()).y());
    }
}

using testing::captionTextPixels;

// Sends reading keys to the window itself and follows the scroll position and the review state:
// any step back starts a review, and End closes it.
TEST_F(SubtitleViewTest, PageKeysInTheWindowReadTheCaptionsBackInEveryLayout) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        settings->softTranslationEnabled = c.translation;
        settings->subtitleLayoutMode = c.mode;
        LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
        SubtitleView* hosted = showHosted(window);
        std::vector<std::string> sentences;
        for (int i = 0; i < 40; ++i) sentences.push_back("Sentence " + std::to_string(i) + " of a long talk.");
        display.update(captionsFrame(sentences, c.translation, 1));
        settle();
        timers.advance(0.3);
        settle();
        const SubtitleCaptionContent& captions = *hosted->captionStage()->captions();
        // One list stands for the layout: the compare list where there is one, otherwise the
        // source list.
        LiveCaptionList* list = captions.compareList() != nullptr ? captions.compareList() : captions.sourceList();
        ASSERT_NE(list, nullptr);
        QScrollBar* bar = list->scrollArea()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        // The test starts from a following list, so the review state seen after Page Up comes from
        // the key.
        ASSERT_FALSE(list->follow().isReviewing.get());
        const int newest = bar->value();
        const QImage following = hosted->grab().toImage();

        // The key goes to the window, where nothing in particular holds the focus.
        const auto press = [&](Qt::Key key) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
            settle();
        };
        press(Qt::Key_PageUp);
        EXPECT_LT(bar->value(), newest);
        EXPECT_TRUE(list->follow().isReviewing.get());
        // What the person sees moved: older sentences are on screen.
        EXPECT_NE(hosted->grab().toImage(), following);
        press(Qt::Key_Home);
        EXPECT_EQ(bar->value(), 0);
        press(Qt::Key_PageDown);
        // Home left the bar at 0, so one page down must land exactly on one page step. That is
        // still far from the newest line, so the review goes on.
        EXPECT_EQ(bar->value(), bar->pageStep());
        EXPECT_TRUE(list->follow().isReviewing.get());
        // End goes back to the newest line, and the list follows again.
        press(Qt::Key_End);
        EXPECT_FALSE(list->follow().isReviewing.get());
        // The bound is loose on purpose, as following need not rest at the bar's maximum. With a
        // maximum of 1000 and a page of 400, any value above 600 passes.
        EXPECT_GT(bar->value(), bar->maximum() - bar->pageStep());
        // A key with a modifier is not a reading key here.
        QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
        // Plain Home would start a review at the top, so a list that is still following shows that
        // Control + Home was left alone.
        QApplication::sendEvent(&window, &shifted);
        settle();
        EXPECT_FALSE(list->follow().isReviewing.get());
    }
}

// Commits one sentence at a time with a live line under it. The row just committed is no longer
// the last one, which makes it the one most easily pushed out of view at this size.
TEST_F(SubtitleViewTest, AtHugeFontsTheNewestCommittedRowAndItsTranslationStayInView) {
    // 96 pt source and translation in a 900x540 window: one sentence and its translation fill more than the view.
    settings->softTranslationEnabled = true;
    settings->subtitleLayoutMode = SubtitleLayoutMode::bilingualCompare;
    settings->sourceFontSize = 96;
    settings->translationFontSize = 96;
    auto view = makeView();
    view->show();
    settle();
    std::vector<std::string> sentences;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        sentences.push_back("Sentence number " + std::to_string(i) + ".");
        // Gives 1, 3, 5 and 7, so each frame is newer than the one before.
        LiveCaptionDisplayFrame frame = captionsFrame(sentences, true, 2 * i + 1);
        // The next sentence forms below the one just committed.
        frame.livePartialRow = testing::captionFixtureSegment("And then", "", CaptionSegmentState::partial);
        display.update(frame);
        settle();
        timers.advance(0.3);
        settle();
        const SubtitleCaptionContent& captions = *view->captionStage()->captions();
        LiveCaptionList* list = captions.compareList();
        ASSERT_NE(list, nullptr);
        QWidget* viewport = list->scrollArea()->viewport();
        // The viewport in the view's coordinates, to be intersected with text rectangles mapped
        // the same way and used on the grab.
        const QRect shown(viewport->mapTo(view.get(), QPoint()), viewport->size());
        QWidget* document = list->scrollArea()->widget();
        // QWidget::mask() gives an empty region when no mask is set, and then the whole document
        // is drawn. Reading that as nothing drawn would skip each line.
        const QRegion drawn = document->mask().isEmpty() ? QRegion(document->rect()) : document->mask();
        const QImage seen = view->grab().toImage();
        // The committed row is the one above the live row; each of its lines in view is drawn, not masked away.
        std::vector<const CaptionRow*> rows;
        for (const CaptionRow* row : list->orderedRows()) {
            // Rows without height take up no room on screen, and counting them would shift the
            // index of the committed row.
            if (row->height() > 0) rows.push_back(row);
        }
        ASSERT_GE(rows.size(), 2u);
        // The last row is the live one, so the committed row is second from the end; the size
        // check above keeps the index valid.
        const CaptionRow* committed = rows[rows.size() - 2];
        int visibleLines = 0;
        int linePixels = 0;
        for (const QWidget* line : committed->findChildren<CaptionTextView*>()) {
            // Clipped to the viewport, so that pixels of anything outside it are not counted as
            // this line's text.
            const QRect at = QRect(line->mapTo(view.get(), QPoint()), line->size()) & shown;
            if (!line->isVisible() || at.isEmpty()) continue;
            // The mask is in the document's coordinates, so the line is mapped to the document
            // here and not to the view.
            if (!drawn.intersects(QRect(line->mapTo(document, QPoint()), line->size()))) {
                // Only a text whose one line in view the top edge cuts is left undrawn.
                EXPECT_LT(line->mapTo(viewport, QPoint()).y(), 0) << "a line of the newest committed row is masked";
                continue;
            }
            ++visibleLines;
            linePixels += testing::captionTextPixels(seen, at);
        }
        EXPECT_GT(visibleLines, 0) << "the newest committed row is out of view";
        // Being in view by geometry is not enough: the text must really have been painted there.
        EXPECT_GT(linePixels, 0) << "the newest committed row shows no text";
        if (i == 3) {
            EXPECT_TRUE(testing::saveScreenshots(*view, "SubtitleView-96pt-committed"));
        }
    }
}

// 96 pt in the default 900 × 540 window, in both layouts: the newest line of every list in view (the English being
// said, the newest translation) is wholly in its viewport, neither pushed off nor cut at an edge, also when one
// sentence with its translation is taller than the view.
TEST_F(SubtitleViewTest, AtNinetySixPointsTheNewestLineOfEachListIsWhole) {
    // The first three sentences are short and the last is long, so the lists go from rows that fit
    // to a single row taller than the view.
    const std::vector<std::pair<std::string, std::string>> spoken = {
        {"We walked along the river this morning.", "今天早上我们沿着河边散步。"},
        {"The water was cold and clear.", "水又冷又清。"},
        {"Every river finds the sea.", "每条河都流向大海。"},
        // Taller than the view with its translation: each keeps its newest lines.
        {"We walked along the river this morning while the children threw stones into the water and the dogs ran "
         "far ahead of us towards the old stone bridge.",
         "今天早上我们沿着河边散步，孩子们往水里扔石头，狗跑在我们前面很远，一直跑向那座古老的石桥。"}};
    // Collects the text views of a row that are visible and have height. Rows where this comes
    // back empty are passed over when the newest row is looked for.
    const auto texts = [](const CaptionRow& row) {
        std::vector<const CaptionTextView*> found;
        for (const QWidget* child : row.findChildren<QWidget*>()) {
            const auto* text = dynamic_cast<const CaptionTextView*>(child);
            if (text != nullptr && text->isVisible() && text->height() > 0) found.push_back(text);
        }
        return found;
    };
    for (const LayoutCase& c : layoutCases()) {
        if (!c.translation) continue;
        for (const bool partial : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (partial ? " with a line being said" : ""));
            settings->softTranslationEnabled = true;
            settings->subtitleLayoutMode = c.mode;
            settings->sourceFontSize = 96;
            settings->translationFontSize = 96;
            auto view = makeView();
            view->show();
            settle();
            // One frame is kept and extended by a sentence per turn, so earlier rows stay and the
            // list grows as in a real session.
            LiveCaptionDisplayFrame frame = subtitleViewFrame(LiveSessionPhase::listening, "", 0);
            for (std::size_t i = 0; i < spoken.size(); ++i) {
                SCOPED_TRACE(i);
                // The frame starts at revision 0, so the first sentence already makes a newer one,
                // and both revisions rise together.
                frame.sourceRevision = frame.translationRevision = static_cast<int>(i + 1);
                frame.sourceTextTail.push_back(testing::captionFixtureSegment(spoken[i].first, spoken[i].second));
                frame.translationTail.push_back(spoken[i].second);
                if (partial) {
                    frame.livePartialRow =
                        testing::captionFixtureSegment("And then the", "", CaptionSegmentState::partial);
                }
                display.update(frame);
                settle();
                // Time is advanced in two steps with a settle after each, so work that the first
                // step queues can start timers for the second to finish.
                timers.advance(0.3);
                settle();
                timers.advance(1.0);
                settle();
                const SubtitleCaptionContent& captions = *view->captionStage()->captions();
                int lists = 0;
                for (LiveCaptionList* list :
                     {captions.sourceList(), captions.translationList(), captions.compareList()}) {
                    if (list == nullptr || !list->isVisible()) continue;
                    ++lists;
                    QWidget* viewport = list->scrollArea()->viewport();
                    QWidget* document = list->scrollArea()->widget();
                    const QRegion drawn = document->mask().isEmpty() ? QRegion(document->rect()) : document->mask();
                    const CaptionRow* newest = nullptr;
                    for (const CaptionRow* row : list->orderedRows()) {
                        // Overwritten on each match, so it ends as the last row that has text to
                        // show.
                        if (row->height() > 0 && !texts(*row).empty()) newest = row;
                    }
                    ASSERT_NE(newest, nullptr);
                    for (const CaptionRow* row : list->orderedRows()) {
                        if (row->height() == 0) continue;
                        for (const CaptionTextView* text : texts(*row)) {
                            // Goes line by line inside each text, because a wrapped text can be
                            // partly scrolled off while the lines that remain must still be whole.
                            for (const auto& [top, bottom] : text->lineBands()) {
                                const QRect line(text->mapTo(viewport, QPoint(0, static_cast<int>(top))),
                                                 QSize(text->width(), static_cast<int>(bottom - top)));
                                const QRect inDocument(text->mapTo(document, QPoint(0, static_cast<int>(top))),
                                                       line.size());
                                // A line counts as shown when it meets the viewport and the mask
                                // both; one that is scrolled out or masked away has nothing to be
                                // cut.
                                const bool shown = line.intersects(viewport->rect()) && drawn.intersects(inDocument);
                                // No line shows cut in half at an edge.
                                if (shown) {
                                    EXPECT_TRUE(viewport->rect().contains(line) &&
                                                drawn.contains(inDocument.adjusted(1, 1, -1, -1)))
                                        << "a line at y " << line.top() << ".." << line.bottom() << " of a viewport "
                                        << viewport->height() << " tall shows cut";
                                }
                                // The newest row's last line (its English, and in the bilingual list its
                                // translation under it) shows, whole.
                                if (row == newest && bottom == text->lineBands().back().second) {
                                    EXPECT_TRUE(shown) << "the newest line is not in view";
                                }
                            }
                        }
                    }
                }
                // Guards against passing without a check, should no list be visible.
                EXPECT_GT(lists, 0);
            }
            EXPECT_TRUE(testing::saveScreenshots(
                *view, std::string("SubtitleView-96pt-newest-") + c.name + (partial ? "-partial" : "")));
        }
    }
}

// 1280 × 720 at a scale factor of 2 leaves 640 points, less than the window's 650: the window gives way and the
// view fits it whole, with no scroll bar along its bottom.
TEST_F(SubtitleViewTest, OnAScreenNarrowerThanTheWindowsMinimumTheViewFitsWithoutScrolling) {
    QScreen* small = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        // The last screen that matches is used. If the desktop has none, the test fails with a
        // message rather than being skipped.
        if (screen->availableGeometry().width() < 650) small = screen;
    }
    ASSERT_NE(small, nullptr) << "the test desktop has a screen narrower than 650";
    LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
    window.setScreen(small);
    // Placed on the small screen before it is shown, so that fitting afterwards measures the
    // window against that screen.
    window.move(small->availableGeometry().topLeft());
    SubtitleView* view = makeView().release();
    window.setRootView(view);
    window.show();
    window.fitIntoScreen();
    settle();
    ASSERT_EQ(window.screen(), small);
    // The screen's width wins over the recipe's minimum of 650, which could otherwise hold the
    // window wider than the screen.
    EXPECT_EQ(window.width(), small->availableGeometry().width());
    EXPECT_TRUE(window.contentScrollBar(Qt::Horizontal)->isHidden());
    EXPECT_EQ(view->width(), window.width());
    EXPECT_EQ(window.contentScroll(), QPoint(0, 0));
}

// The default 900 × 540 window on the small screens (1280 × 720 and 1600 × 1000 at a scale factor of 2, 1280 × 720
// at a font DPI of 144), with captions: it fits each, nothing cut sideways.
TEST_F(SubtitleViewTest, TheDefaultWindowFitsEachSmallScreenWithNothingCutSideways) {
    for (const char* screenName : {"small", "zoomed", "textdpi144"}) {
        SCOPED_TRACE(screenName);
        QScreen* screen = testing::testScreen(QString::fromLatin1(screenName));
        ASSERT_NE(screen, nullptr);
        settings->softTranslationEnabled = true;
        LumenvaleHostWindow window({QStringLiteral("实时字幕"), QSize(900, 540), QSize(650, 46), QSize(), true, true});
        auto view = makeView();
        // The view stays owned by this test, and the returned object has to be kept. Being
        // declared last, it is destroyed before the view and the window.
        const auto lent = testing::showOnScreen(window, *screen, *view);
        settle();
        display.update(captionsFrame({"We walked along the river this morning.", "The water was cold and clear."}, true, 1));
        settle();
        timers.advance(1.0);
        settle();
        ASSERT_EQ(window.screen(), screen);
        // Uses the frame's geometry, so decoration around the window has to fit on the screen as
        // well.
        EXPECT_TRUE(screen->availableGeometry().contains(window.frameGeometry()));
        EXPECT_TRUE(window.contentScrollBar(Qt::Horizontal)->isHidden());
        // Comparing the joined list instead of its length puts the widgets that are cut into the
        // failure message.
        EXPECT_EQ(testing::horizontallyCutWidgets(window).join(u'\n').toStdString(), "");
        EXPECT_TRUE(testing::saveScreenshots(window, std::string("subtitle-window-") + screenName));
    }
}

TEST_F(SubtitleViewTest, AShortWindowStillShowsTheLiveLine) {
    // The room under the newest row gives way, and so do the lyrics areas' paddings. (At 80 px the lyrics layout's
    // two areas under the toolbar hold a sliver of a line each.)
    for (const LayoutCase& c : layoutCases()) {
        for (const int height : {120, 80}) {
            // Leaves ten runs: four each for source and compare, and for lyrics just the two at a
            // height of 120.
            if (c.mode == SubtitleLayoutMode::lyrics && height < 120) continue;
            for (const bool band : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(height) + (band ? " band" : ""));
                settings->softTranslationEnabled = c.translation;
                settings->subtitleLayoutMode = c.mode;
                auto view = makeView();
                view->resize(650, height);
                view->show();
                // Pointer and hover state are set alike; if they disagreed, the chrome's next look
                // at the pointer could undo the hover state.
                pointer.inside = band;
                chrome.setBodyHovering(band);
                settle();
                LiveCaptionDisplayFrame frame = captionsFrame({"An earlier sentence."}, c.translation, 1);
                frame.livePartialRow = testing::captionFixtureSegment("Words being said", "", CaptionSegmentState::partial);
                display.update(frame);
                settle();
                timers.advance(0.3);
                settle();
                // The live line is on screen: its text is in the grab, where the viewport shows it.
                const SubtitleCaptionContent& captions = *view->captionStage()->captions();
                const QImage seen = view->grab().toImage();
                // Summed over the lists, so in lyrics it is enough that one of them shows the live
                // line.
                int livePixels = 0;
                for (LiveCaptionList* list :
                     {captions.sourceList(), captions.translationList(), captions.compareList()}) {
                    if (list == nullptr || !list->isVisible()) continue;
                    QWidget* viewport = list->scrollArea()->viewport();
                    const QRect shown(viewport->mapTo(view.get(), QPoint()), viewport->size());
                    // Looks the live row up by its key. A list without such a row gives null and
                    // adds nothing to the count.
                    if (const CaptionRow* row = list->row("partial")) {
                        const QRect at = QRect(row->mapTo(view.get(), QPoint()), row->size()) & shown;
                        if (!at.isEmpty()) livePixels += testing::captionTextPixels(seen, at);
                    }
                }
                EXPECT_GT(livePixels, 0) << "the window does not show the live line";
                EXPECT_TRUE(testing::saveScreenshots(*view, std::string("SubtitleView-short-") + c.name + "-" + std::to_string(height) + (band ? "-band" : "")));
            }
        }
    }
}

// Adds sentences one by one in each mix of layout, bottom padding and band, 12 mixes of 14 steps.
// At each step the first line drawn must start at or below the viewport's top edge, with no text
// pixels above it.
TEST_F(SubtitleViewTest, WhileTheListFollowsTheOldestRowInViewShowsWhole) {
    struct PaddingCase {
        const char* name;
        int padding;
    };
    // Runs on through all the cases, because they all push into the same store.
    int revision = 0;
    for (const LayoutCase& c : layoutCases()) {
        for (const PaddingCase& padding : {PaddingCase{"padding-100", 100}, PaddingCase{"padding-20", 20}}) {
            for (const bool band : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + " " + padding.name + (band ? " band" : " no band"));
                settings->softTranslationEnabled = c.translation;
                settings->subtitleLayoutMode = c.mode;
                settings->subtitleBottomPadding = padding.padding;
                auto view = makeView();
                view->show();
                pointer.inside = band;
                chrome.setBodyHovering(band);
                settle();
                // The screen's own pointer may enter the new window: the chrome's look after that show settles it.
                timers.advance(SubtitleChromeState::presenceCheckInterval + SubtitleChromeState::hideDelay + 0.01);
                settle();
                std::vector<std::string> sentences;
                // Sentences of one, two and three lines, so the viewport's top edge meets rows at many heights.
                for (int i = 0; i < 14; ++i) {
                    std::string sentence = "Sentence " + std::to_string(i) + " of a long talk";
                    // Gives zero, one or two extra phrases in turn: sentence 3 stays short,
                    // sentence 4 gets one and sentence 5 gets two.
                    for (int more = 0; more < i % 3; ++more) {
                        sentence += " that goes on and on over one more line of the subtitle window's width";
                    }
                    sentences.push_back(sentence + ".");
                    display.update(captionsFrame(sentences, c.translation, ++revision));
                    settle();
                    timers.advance(0.3);
                    settle();
                    // Checked at each step, since a band that came or went unnoticed would move
                    // the viewport's top edge and make the case test something else.
                    ASSERT_EQ(view->toolbarBand()->isPresented(), band);
                    const QImage seen = view->grab().toImage();
                    const SubtitleCaptionContent& captions = *view->captionStage()->captions();
                    for (LiveCaptionList* list :
                         {captions.sourceList(), captions.translationList(), captions.compareList()}) {
                        // The rule holds while following; a list under review stands wherever the
                        // reader left it.
                        if (list == nullptr || list->follow().isReviewing.get()) continue;
                        QWidget* viewport = list->scrollArea()->viewport();
                        const QRect shown(viewport->mapTo(view.get(), QPoint()), viewport->size());
                        QWidget* document = list->scrollArea()->widget();
                        const QRegion drawn = document->mask().isEmpty() ? QRegion(document->rect()) : document->mask();
                        // Every line of text drawn in view lies below the viewport's top edge.
                        int firstDrawnTop = shown.bottom();
                        for (const CaptionRow* row : list->orderedRows()) {
                            for (const QWidget* line : row->findChildren<CaptionTextView*>()) {
                                const QRect at(line->mapTo(view.get(), QPoint()), line->size());
                                const QRect inDocument(line->mapTo(document, QPoint()), line->size());
                                // Passes over lines that are hidden, outside the viewport or
                                // masked away. A partly visible line that is masked is allowed,
                                // being just how a cut row is kept off the screen.
                                if (!line->isVisible() || at.isEmpty() || !at.intersects(shown) ||
                                    !drawn.intersects(inDocument)) {
                                    continue;
                                }
                                EXPECT_GE(at.top(), shown.top())
                                    << "a line of row " << row->y() << " cut at the top edge; mask "
                                    << drawn.boundingRect().top() << " offset "
                                    << list->scrollArea()->verticalScrollBar()->value();
                                // Ends as the top of the highest line drawn. The strip from the
                                // viewport's top down to here must hold no text, and it has no
                                // height when a line starts right at the edge.
                                firstDrawnTop = std::min(firstDrawnTop, at.top());
                            }
                        }
                        // Above it the person sees no text, and the newest row is whole with room under it.
                        EXPECT_EQ(captionTextPixels(seen, QRect(shown.left(), shown.top(), shown.width(),
                                                                firstDrawnTop - shown.top())),
                                  0);
                        const CaptionRow* newest = nullptr;
                        for (const CaptionRow* row : list->orderedRows()) {
                            if (row->height() > 0) newest = row;
                        }
                        ASSERT_NE(newest, nullptr);
                        // The point at the row's full height is one past its last pixel, so it
                        // compares with shown.bottom() + 1.
                        const int newestBottom = newest->mapTo(view.get(), QPoint(0, newest->height())).y();
                        // Comes to at least 4 points of room under the newest row: with the
                        // viewport's last pixel at 539 the row may end at 536. The same limit
                        // serves both paddings.
                        EXPECT_LE(newestBottom, shown.bottom() + 1 - 20 + 16);
                        EXPECT_GT(captionTextPixels(seen, QRect(newest->mapTo(view.get(), QPoint()), newest->size())),
                                  0);
                    }
                    if (i == 13) {
                        EXPECT_TRUE(testing::saveScreenshots(*view, std::string("SubtitleView-whole-rows-") + c.name +
                                                                        "-" + padding.name + (band ? "-band" : "")));
                    }
                }
            }
        }
    }
}

// Opens two menus at once and closes them in two ways, by hiding and by destruction. One begin and
// one end must come out, however many menus were open in between.
TEST(MenuTrackingMonitor, PostsBeginForTheFirstOpenMenuAndEndForTheLastClosed) {
    testing::qtTestApplication();
    NotificationCenter center;
    std::vector<std::string> posts;
    // Kept for the whole test, so both observers stay subscribed until the last menu is gone.
    std::vector<Subscription> observers;
    for (const std::string_view name : {menuDidBeginTracking, menuDidEndTracking}) {
        // The name is captured by value as a view of a constant, so it is still good after the
        // loop variable has gone.
        observers.push_back(
            center.addObserver(std::string(name), [&posts, name](const std::any&) { posts.emplace_back(name); }));
    }
    MenuTrackingMonitor monitor(center);
    QMenu first;
    first.addAction(QStringLiteral("复制"));
    // Held by pointer so that it can be destroyed while still open, with no hide() call from the
    // test.
    auto second = std::make_unique<QMenu>();
    second->addAction(QStringLiteral("清空"));
    first.popup(QPoint(10, 10));
    second->popup(QPoint(40, 40));
    QApplication::processEvents();
    EXPECT_EQ(monitor.openMenuCount(), 2);
    first.hide();
    QApplication::processEvents();
    // After the first menu closes there is still just the begin, because the second one remains
    // open.
    EXPECT_EQ(posts, (std::vector<std::string>{std::string(menuDidBeginTracking)}));
    second.reset();  // destroyed while open
    QApplication::processEvents();
    EXPECT_EQ(posts, (std::vector<std::string>{std::string(menuDidBeginTracking), std::string(menuDidEndTracking)}));
}

// Writes reference images of the phases over an opaque and a fully clear body, then of both toast
// shapes. Apart from the body's opacity, it checks merely that the images are saved.
TEST_F(SubtitleViewTest, Screenshots) {
    struct Shot {
        const char* name;
        LiveSessionPhase phase;
        std::string status;
    };
    const std::vector<Shot> shots = {
        {"idle", LiveSessionPhase::idle, LiveCaptionUserMessages::idleTitle()},
        {"checking", LiveSessionPhase::listening, ""},
        {"silent", LiveSessionPhase::listening, LiveCaptionUserMessages::silentTitle()},
        {"stopping", LiveSessionPhase::stopping, ""},
    };
    int revision = 0;
    for (const int opacity : {100, 0}) {
        settings->bgOpacity = opacity;
        auto view = makeView();
        view->show();
        settle();
        EXPECT_DOUBLE_EQ(view->body()->look().opacity, opacity / 100.0);
        // Brings the chrome up directly, so the phase images show the band without depending on
        // the pointer.
        chrome.show();
        for (const Shot& shot : shots) {
            display.update(subtitleViewFrame(shot.phase, shot.status, ++revision));
            settle();
            EXPECT_TRUE(testing::saveScreenshots(
                *view, std::string("SubtitleView-") + shot.name + "-bg" + std::to_string(opacity)));
        }
    }
    settings->bgOpacity = 100;
    auto view = makeView();
    view->show();
    chrome.setBodyHovering(false);  // the chrome hidden, as when the pointer is elsewhere
    timers.advance(0.2);
    display.update(subtitleViewFrame(LiveSessionPhase::idle, "", ++revision));
    // This toast is posted as a bare string, the next as a full payload. std::any keeps the exact
    // type, so the literal is wrapped in std::string; unwrapped it would be stored as a character
    // pointer.
    notifications.post(std::string(showHudToast), std::string("doc.on.doc.fill"));
    settle();
    view->toastView()->settle();
    EXPECT_TRUE(testing::saveScreenshots(*view, "SubtitleView-toast-square"));
    // The timers are not advanced between the two posts, so the first toast has not run out and
    // the second has to take its place.
    notifications.post(std::string(showHudToast),
                       HudToastPayload{"pin.fill", std::string("已置顶，字幕窗口会保持在最前面"), 2.0});
    settle();
    view->toastView()->settle();
    EXPECT_TRUE(testing::saveScreenshots(*view, "SubtitleView-toast-message"));
}

}  // namespace
}  // namespace lumenvale
