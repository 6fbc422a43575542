/*
 * Checks which widget gets a press when the drag overlay covers a window, and that Shift turns a
 * draggable row off. Presses are sent straight to the background or the button, and the counter or
 * the button's state tells whether they arrived. The fixture builds a fresh 600 x 200 window for
 * each of its tests, with the overlay on top and an 18-pixel strip at its right edge.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "App/Views/ShiftDraggableBackground.hpp"
#include "App/Views/WindowDragOverlay.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Counts the presses that reach it.
class PressCounter final : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    // Counts and accepts, so the press ends here instead of going on to the parent.
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

bool press(QWidget& target, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF global = target.mapToGlobal(QPointF(local));
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(local), QPointF(target.mapTo(target.window(), local)), global,
                      button, button, Qt::NoModifier);
    return QApplication::sendEvent(&target, &event);
}

TEST(WindowDragOverlayTests, ThePressBelongsToTheOverlayLeftOfTheTrailingStripOnly) {
    // The limit is 600 - 18 = 582 and belongs to the strip. With the last argument true the
    // overlay takes nothing, not even at x = 100.
    EXPECT_TRUE(WindowDragOverlay::takesPress(581.9, 600, 18, false));
    EXPECT_FALSE(WindowDragOverlay::takesPress(582, 600, 18, false));
    EXPECT_TRUE(WindowDragOverlay::takesPress(0, 600, 18, false));
    EXPECT_FALSE(WindowDragOverlay::takesPress(100, 600, 18, true));
}

class WindowDragOverlayWindowTests : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 200);
        background = new PressCounter(&window);
        background->setGeometry(0, 0, 600, 200);
        retry = new QPushButton(QStringLiteral("重试"), &window);
        retry->setGeometry(300, 80, 80, 28);
        overlay = new WindowDragOverlay(18, &window);
        overlay->setGeometry(0, 0, 600, 200);
        overlay->raise();
        window.show();
    }

    // Must come before the window: members are built in order and no QWidget may exist without a
    // QApplication.
    QApplication& application = testing::qtTestApplication();
    QWidget window;
    PressCounter* background = nullptr;
    QPushButton* retry = nullptr;
    WindowDragOverlay* overlay = nullptr;
};

TEST_F(WindowDragOverlayWindowTests, PressesOnTheBackgroundMoveTheWindowExceptInTheTrailingStrip) {
    // The count stays 0 because the overlay keeps a press at 581 from the widget it was sent to;
    // at 582 it gets through.
    press(*background, QPoint(581, 50));
    EXPECT_EQ(background->presses, 0);
    press(*background, QPoint(582, 50));
    EXPECT_EQ(background->presses, 1);
    // Position alone would give this press to the overlay; the right button is what lets it
    // through.
    press(*background, QPoint(10, 10), Qt::RightButton);
    EXPECT_EQ(background->presses, 2);
}

TEST_F(WindowDragOverlayWindowTests, AnEnabledControlUnderTheOverlayGetsItsPress) {
    int clicks = 0;
    QObject::connect(retry, &QPushButton::clicked, [&] { ++clicks; });
    press(*retry, QPoint(10, 10));
    EXPECT_TRUE(retry->isDown());
    // The press above and this release at the same point make up one click. Its window position is
    // (300 + 10, 80 + 10).
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(310, 90),
                        retry->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(retry, &release);
    EXPECT_EQ(clicks, 1);

    retry->setEnabled(false);
    press(*retry, QPoint(10, 10));
    EXPECT_FALSE(retry->isDown());
}

TEST_F(WindowDragOverlayWindowTests, TheOverlayIsNeverTheTargetOfAPointerEvent) {
    // Background, trailing strip and button in turn: childAt must look through the overlay at
    // each, though it lies on top.
    for (const QPoint point : {QPoint(10, 10), QPoint(590, 10), QPoint(320, 90)}) {
        EXPECT_NE(window.childAt(point), overlay);
    }
}

TEST(ShiftDraggableBackgroundTests, ShiftKeepsTheWindowInPlace) {
    testing::qtTestApplication();
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Takes its modifiers from the local variable by reference, so the test can change them
    // between calls.
    ShiftDraggableBackground row(nullptr, [&] { return modifiers; });
    EXPECT_TRUE(row.mouseDownCanMoveWindow(QPoint()));
    modifiers = Qt::ShiftModifier | Qt::ControlModifier;
    EXPECT_FALSE(row.mouseDownCanMoveWindow(QPoint()));
    modifiers = Qt::ControlModifier;
    EXPECT_TRUE(row.mouseDownCanMoveWindow(QPoint()));
}

}  // namespace
}  // namespace lumenvale
