/*
 * Exercises a scroll bar laid over a scroll area, from wheel, hover and drag to the fade that
 * hides it again. The area's own vertical QScrollBar stays hidden but still holds the value, so
 * the tests read the scroll position there and the look from the overlay. Events are sent by hand
 * to the viewport, the area, the bar or the window, depending on who would receive them. Geometry
 * is checked twice where it counts: as the bar computes it and as pixels in a grab of the area.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// A dark 300 × 200 area over 1000 px of content: a fifth of it in view.
class OverlayScrollBarTest : public ::testing::Test {
protected:
    // The view is 200 high over 1000 of content, so the scroll value runs from 0 to 800; the
    // tests' numbers rest on this.
    OverlayScrollBarTest() {
        area.setFrameShape(QFrame::NoFrame);
        area.setStyleSheet(QStringLiteral("background: #1c1c1e;"));
        auto* content = new QWidget;
        content->setFixedSize(300, 1000);
        area.setWidget(content);
        area.resize(300, 200);
        // The area counts as shown for Qt, so it is laid out and can be grabbed, without a window
        // appearing on the screen.
        area.setAttribute(Qt::WA_DontShowOnScreen);
        bar = installOverlayScrollBar(area);
        area.show();
        QApplication::processEvents();
    }

    QScrollBar& value() { return *area.verticalScrollBar(); }

    // QWheelEvent counts in eighths of a degree and a usual wheel step is 15 degrees: -45 becomes
    // -360, three steps. Negative values scroll down.
    void wheel(int degrees) {
        const QPoint at = area.viewport()->rect().center();
        QWheelEvent event(at, area.viewport()->mapToGlobal(at), QPoint(), QPoint(0, degrees * 8), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area.viewport(), &event);
    }

    // The point is in the bar's coordinates. The buttons argument is the state after the event, so
    // a release carries none while a press or move still holds the left one.
    void mouse(QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }

    // The thumb as a person sees it: the rows of the bar's column lighter than the background.
    std::pair<int, int> litRows() {
        const QImage image = area.grab().toImage();
        const int x = bar->geometry().x() + bar->thumbRect().center().x();
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.height(); ++y) {
            // The background has a grey value of 28, well under the threshold of 64, so a row
            // above it belongs to the thumb. Without such a row the result stays {-1, -1}, which
            // the tests read as nothing drawn.
            if (qGray(image.pixel(x, y)) > 0x40) {
                if (first < 0) first = y;
                last = y;
            }
        }
        return {first, last};
    }

    // Must stay ahead of the area, which is a widget and is built right after it.
    QApplication& application = testing::qtTestApplication();
    QScrollArea area;
    OverlayScrollBar* bar = nullptr;
};

TEST_F(OverlayScrollBarTest, TheClassicBarIsGoneAndTheOverlayIsHiddenWhileIdle) {
    EXPECT_FALSE(area.verticalScrollBar()->isVisible());
    EXPECT_FALSE(area.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(bar->isVisible());
    // Nothing is drawn along the right edge.
    const QImage image = area.grab().toImage();
    // Compares a column close to the right edge with one in the middle; equal pixels mean no track
    // or thumb is painted there.
    for (int y = 0; y < image.height(); y += 5) EXPECT_EQ(image.pixel(295, y), image.pixel(150, y)) << y;
    // The content takes the whole width.
    EXPECT_EQ(area.viewport()->width(), 300);
}

TEST_F(OverlayScrollBarTest, ScrollingShowsAThinThumbOverThePartInViewThatFadesAway) {
    wheel(-45);  // three steps down
    ASSERT_GT(value().value(), 0);
    ASSERT_TRUE(bar->isVisible());
    // Full strength at once: no events are processed since the wheel, so there is no time for a
    // fade-in.
    EXPECT_EQ(bar->opacity(), 1.0);
    EXPECT_EQ(bar->geometry(), QRect(300 - OverlayScrollBar::barWidth, 0, OverlayScrollBar::barWidth, 200));
    const QRect thumb = bar->thumbRect();
    EXPECT_LE(thumb.width(), 8);
    // A fifth in view: the thumb is a fifth of the track, as far down it as the view is down the content.
    const int track = 200 - 2 * OverlayScrollBar::trackInset;
    // The thumb can travel the track less its own height while the value runs to 800 (1000 - 200),
    // so a value of 400 puts it halfway along that travel.
    EXPECT_NEAR(thumb.height(), track / 5, 1);
    EXPECT_NEAR(thumb.top() - OverlayScrollBar::trackInset, (track - thumb.height()) * value().value() / 800.0, 1);
    const auto [first, last] = litRows();
    EXPECT_NEAR(first, thumb.top(), 1);
    EXPECT_NEAR(last, thumb.bottom(), 1);

    // Nothing holds the bar here, so it must go by itself; the wait covers both the idle time and
    // the fade.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !bar->isVisible(); }));
    EXPECT_EQ(bar->opacity(), 0.0);
    EXPECT_EQ(litRows().first, -1);
}

// The thumb's middle as drawn: the theme's thumb colour over the area's background, lighter while dragged.
TEST_F(OverlayScrollBarTest, TheThumbIsDrawnInTheThemeColours) {
    const auto drawnMiddle = [&] {
        // The thumb rectangle is relative to the bar and the bar's geometry relative to the area,
        // so their sum is a point in the grabbed image.
        const QPoint middle = bar->geometry().topLeft() + bar->thumbRect().center();
        return QColor(area.grab().toImage().pixel(middle));
    };
    const auto over = [](const QColor& top, const QColor& bottom) {
        // Ordinary blending by the upper colour's alpha: white at 0.5 over 28 gives 127.5 + 14 =
        // 141.5, rounded to 142.
        const auto channel = [&](double a, double b) { return qRound(a * top.alphaF() + b * (1 - top.alphaF())); };
        return QColor(channel(top.red(), bottom.red()), channel(top.green(), bottom.green()),
                      channel(top.blue(), bottom.blue()));
    };
    // Must match the style sheet colour set in the fixture, since the expected blends are worked
    // out from it.
    const QColor background(0x1c, 0x1c, 0x1e);
    const auto expectNear = [](const QColor& drawn, const QColor& wanted) {
        EXPECT_NEAR(drawn.red(), wanted.red(), 2);
        EXPECT_NEAR(drawn.green(), wanted.green(), 2);
        EXPECT_NEAR(drawn.blue(), wanted.blue(), 2);
    };

    QEnterEvent enter(QPointF(150, 100), QPointF(150, 100), area.mapToGlobal(QPointF(150, 100)));
    QApplication::sendEvent(&area, &enter);
    ASSERT_EQ(bar->opacity(), 1.0);
    expectNear(drawnMiddle(), over(Theme::scrollThumb(), background));
    // The dragged colour applies while the button is down, so the grab comes between press and
    // release.
    mouse(QEvent::MouseButtonPress, bar->thumbRect().center());
    expectNear(drawnMiddle(), over(Theme::scrollThumbDragged(), background));
    mouse(QEvent::MouseButtonRelease, bar->thumbRect().center());
}

TEST_F(OverlayScrollBarTest, EndsOfTheContentPutTheThumbAtTheEndsOfTheTrack) {
    value().setValue(value().maximum());
    // The content is already at its end and can't move further, yet the thumb must still stand at
    // the end of the track.
    wheel(-15);
    // QRect::bottom() is the last row inside the rectangle, hence the -1.
    EXPECT_EQ(bar->thumbRect().bottom(), 200 - OverlayScrollBar::trackInset - 1);
    value().setValue(0);
    wheel(15);
    EXPECT_EQ(bar->thumbRect().top(), OverlayScrollBar::trackInset);
}

TEST_F(OverlayScrollBarTest, ThePointerOverTheAreaHoldsTheBarUntilItLeaves) {
    QEnterEvent enter(QPointF(150, 100), QPointF(150, 100), area.mapToGlobal(QPointF(150, 100)));
    QApplication::sendEvent(&area, &enter);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_NE(bar->fade().state(), QAbstractAnimation::Running);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&area, &leave);
    // The fade must have started inside the leave event itself, as no events are processed in
    // between.
    EXPECT_EQ(bar->fade().state(), QAbstractAnimation::Running);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !bar->isVisible(); }));
}

TEST_F(OverlayScrollBarTest, AWindowMovedFromUnderThePointerWithoutALeaveLetsTheBarFade) {
    const QPoint inside = area.mapToGlobal(QPoint(150, 100));
    QCursor::setPos(inside);
    // Some platforms ignore setPos; the test would then say nothing about the pointer, so it stops
    // here.
    ASSERT_EQ(QCursor::pos(), inside);
    QEnterEvent enter(QPointF(150, 100), QPointF(150, 100), QPointF(inside));
    QApplication::sendEvent(&area, &enter);
    ASSERT_TRUE(bar->isVisible());
    const auto moveWindow = [&] {
        // A move event carries window positions but not the pointer's, so the bar has to look up
        // the cursor to tell whether it is still over the area.
        QMoveEvent moved(area.pos() + QPoint(30, 20), area.pos());
        QApplication::sendEvent(area.windowHandle(), &moved);
    };
    // A move that leaves the pointer over the area keeps the bar.
    moveWindow();
    EXPECT_NE(bar->fade().state(), QAbstractAnimation::Running);
    EXPECT_NE(litRows().first, -1);
    // The window manager drags the window away: no leave comes, the move tells.
    QCursor::setPos(area.mapToGlobal(QPoint(900, 900)));
    // The same event as before, but the pointer is now at (900, 900) of a 300 × 200 area, so this
    // time the bar must let go.
    moveWindow();
    EXPECT_EQ(bar->fade().state(), QAbstractAnimation::Running);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !bar->isVisible(); }));
    EXPECT_EQ(litRows().first, -1);
}

TEST_F(OverlayScrollBarTest, DraggingTheThumbScrollsAndAClickOnTheTrackPages) {
    QEnterEvent enter(QPointF(150, 100), QPointF(150, 100), area.mapToGlobal(QPointF(150, 100)));
    QApplication::sendEvent(&area, &enter);
    const QRect thumb = bar->thumbRect();
    // The way the thumb can move: the track without its insets, less the thumb's own height.
    const int travel = 200 - 2 * OverlayScrollBar::trackInset - thumb.height();
    mouse(QEvent::MouseButtonPress, thumb.center());
    // The press is passed on to the hidden classic bar, whose slider-down state lasts until the
    // release.
    EXPECT_TRUE(value().isSliderDown());
    // Half the travel is half of 800. One pixel of thumb stands for about 5 px of content, hence
    // the margin of 5 below.
    mouse(QEvent::MouseMove, thumb.center() + QPoint(0, travel / 2));
    EXPECT_NEAR(value().value(), 400, 5);
    // The content itself must have moved up by the value, not just the number changed.
    EXPECT_NEAR(area.widget()->mapTo(&area, QPoint()).y(), -value().value(), 1);
    // The drawn thumb follows the pointer, and stops at the end of the track.
    EXPECT_NEAR(litRows().first, thumb.top() + travel / 2, 1);
    // Measured from the press point, this goes twice the travel and so past the end; the value
    // must stop at the maximum.
    mouse(QEvent::MouseMove, thumb.center() + QPoint(0, travel * 2));
    EXPECT_EQ(value().value(), value().maximum());
    EXPECT_NEAR(litRows().second, 200 - OverlayScrollBar::trackInset - 1, 1);
    mouse(QEvent::MouseButtonRelease, thumb.center() + QPoint(0, travel * 2));
    EXPECT_FALSE(value().isSliderDown());

    // The thumb now rests at the bottom, so y = 10 lies on the track above it. The click goes back
    // one page, the view's height of 200: from 800 to 600.
    mouse(QEvent::MouseButtonPress, QPoint(5, 10));
    mouse(QEvent::MouseButtonRelease, QPoint(5, 10));
    EXPECT_EQ(value().value(), value().maximum() - 200);
}

TEST_F(OverlayScrollBarTest, StaysHiddenWhileItsWindowIsResizedAndWhileTheContentFits) {
    // Both windows are declared before giveBack. Locals are destroyed in reverse order, so the
    // area is taken out before its window goes, also when an ASSERT returns early.
    LumenvaleHostWindow window({QStringLiteral("历史记录"), QSize(300, 200), QSize(200, 100), QSize(), true, true});
    LumenvaleHostWindow other({QStringLiteral("设置"), QSize(300, 200), QSize(200, 100), QSize(), true, false});
    // Undoes the fixture's setting, because here the area has to be really visible inside a
    // window.
    area.setAttribute(Qt::WA_DontShowOnScreen, false);
    window.setRootView(&area);
    // The area is the fixture's: it leaves the window before the window would delete it.
    const auto giveBack = qScopeGuard([this] { area.setParent(nullptr); });
    window.show();
    other.show();
    ASSERT_TRUE(testing::processEventsUntil([&] { return area.isVisible(); }));

    // Another window's edge drag leaves this bar alone.
    other.resize(320, 220);
    ASSERT_TRUE(other.isInLiveResize());
    wheel(-15);
    EXPECT_TRUE(bar->isVisible());
    // Waits for the bar to fade and for the other window's resize to end, so that neither can
    // affect the next part.
    ASSERT_TRUE(testing::processEventsUntil([&] { return bar->isHidden() && !other.isInLiveResize(); }, 5000));

    // Its own window's hides it until the drag has rested.
    window.resize(320, 220);
    ASSERT_TRUE(window.isInLiveResize());
    wheel(-15);
    // The resize hides the bar but does not block scrolling.
    EXPECT_GT(value().value(), 0);
    EXPECT_FALSE(bar->isVisible());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window.isInLiveResize(); }));
    wheel(-15);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(area.verticalScrollBar()->isVisible());

    // Content shorter than the view leaves a maximum of 0, so a wheel turn has nothing to scroll
    // and must not bring the bar up.
    area.widget()->setFixedSize(300, 150);
    ASSERT_TRUE(testing::processEventsUntil([&] { return value().maximum() == 0; }));
    EXPECT_FALSE(bar->isVisible());
    wheel(-15);
    EXPECT_FALSE(bar->isVisible());
}

}  // namespace
}  // namespace lumenvale
