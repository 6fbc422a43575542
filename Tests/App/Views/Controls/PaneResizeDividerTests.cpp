/*
 * Drives a pane divider with synthetic mouse events and checks the distances it reports, where its
 * pill and line sit, and how the pill lights and fades. The fixture places a divider 10 wide at x
 * 200 of a shown window and feeds its two callbacks into a list and a counter. Tests give pointer
 * positions in window coordinates, and the press comes first because distances count from it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <vector>

#include "App/Views/Controls/PaneResizeDivider.hpp"
#include "App/Views/Controls/PaneResizeHandle.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class PaneResizeDividerTests : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        divider = new PaneResizeDivider(
            PaneResizeDivider::LineEdge::trailing, [this](double distance) { reports.push_back(distance); },
            [this] { ++ended; }, &window);
        divider->setGeometry(200, 0, 10, 300);
        window.show();
    }

    // Maps the window x into the handle and holds y at 150. A Qt move event names no button as its
    // cause; the held ones go in buttons.
    bool send(QEvent::Type type, double windowX, Qt::MouseButtons buttons) {
        PaneResizeHandle& handle = divider->handle();
        const QPointF scene(windowX, 150);
        const QPointF local = handle.mapFrom(&window, scene);
        QMouseEvent event(type, local, scene, window.mapToGlobal(scene),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&handle, &event);
        return event.isAccepted();
    }

    // Declared before window because members are built in order and a QWidget needs a QApplication
    // first.
    QApplication& application = testing::qtTestApplication();
    QWidget window;
    PaneResizeDivider* divider = nullptr;
    std::vector<double> reports;
    int ended = 0;
};

TEST_F(PaneResizeDividerTests, EachReportIsTheDistanceFromThePress) {
    EXPECT_TRUE(send(QEvent::MouseButtonPress, 205, Qt::LeftButton));
    send(QEvent::MouseMove, 235, Qt::LeftButton);
    send(QEvent::MouseMove, 225, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 225, Qt::NoButton);
    // 205 to 235 is 30 and 205 to 225 is 20; counting from the previous move would make the second
    // -10.
    EXPECT_EQ(reports, (std::vector<double>{30, 20}));
    EXPECT_EQ(ended, 1);
    // The press stays with the strip (accepted above) and the strip refuses background drags: the window stays.
    EXPECT_FALSE(divider->handle().mouseDownCanMoveWindow(QPoint(5, 150)));
}

TEST_F(PaneResizeDividerTests, ThePillAndTheLineSitAtTheChosenEdge) {
    // A pill 3 wide leaves 7 free, all of it to the left at the trailing edge; (300 - 38) / 2 puts
    // its top at 131.
    EXPECT_EQ(PaneResizeHandle::pillFrame(QSizeF(10, 300), PaneResizeDivider::pillXFraction(PaneResizeDivider::LineEdge::trailing)),
              QRectF(7, 131, 3, 38));
    EXPECT_EQ(PaneResizeHandle::pillFrame(QSizeF(10, 300), 0.0).x(), 0);
    EXPECT_EQ(PaneResizeHandle::pillFrame(QSizeF(10, 300), 0.5).x(), 3.5);
    EXPECT_EQ(PaneResizeDivider::lineX(PaneResizeDivider::LineEdge::trailing, 10), 9);
    EXPECT_EQ(PaneResizeDivider::lineX(PaneResizeDivider::LineEdge::leading, 10), 0);
    EXPECT_EQ(divider->width(), 10);
}

TEST_F(PaneResizeDividerTests, ThePillLightsWhileDraggedAndFadesAfterAReleaseOutside) {
    send(QEvent::MouseButtonPress, 205, Qt::LeftButton);
    EXPECT_TRUE(divider->handle().isDragging());
    // Full light has to be reached first, or the wait for 0.0 below could pass without a fade.
    ASSERT_TRUE(testing::processEventsUntil([&] { return divider->handle().highlightOpacity() == 1.0; }, 2000));
    send(QEvent::MouseMove, 300, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 300, Qt::NoButton);
    EXPECT_FALSE(divider->handle().isDragging());
    EXPECT_FALSE(divider->handle().isHovering());
    EXPECT_TRUE(testing::processEventsUntil([&] { return divider->handle().highlightOpacity() == 0.0; }, 2000));
}

}  // namespace
}  // namespace lumenvale
