/*
 * Checks who gets a mouse press and when it moves the window, by sending synthetic events with
 * QApplication::sendEvent. The fixture stacks a press counter, a button and the overlay in one 600
 * x 200 window, so a press the overlay takes shows as a count that does not rise. A press only
 * arms PendingWindowMove; the move starts through its replaceable starter, which RecordedMoves
 * swaps for a recorder. The Shift rule is read straight from the row, without events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "App/Views/Window/ParentWindowDragBackground.hpp"
#include "App/Views/Window/PendingWindowMove.hpp"
#include "App/Views/Window/ShiftDraggableBackground.hpp"
#include "App/Views/Window/TitlebarDoubleClickBackground.hpp"
#include "App/Views/Window/WindowDragOverlay.hpp"
#include "App/Window/TitleBarDoubleClickPreference.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Counts the presses that reach it.
class PressCounter final : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    // Accepted so that Qt does not pass the press on to the parent widget.
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

// Builds the press in widget, window and screen coordinates, since a handler may read any of the
// three. The button is given twice: as the one that changed and as the one now held.
bool press(QWidget& target, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF global = target.mapToGlobal(QPointF(local));
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(local), QPointF(target.mapTo(target.window(), local)), global,
                      button, button, Qt::NoModifier);
    return QApplication::sendEvent(&target, &event);
}

TEST(WindowDragOverlayTests, ThePressBelongsToTheOverlayLeftOfTheTrailingStripOnly) {
    // The strip starts at 600 - 18 = 582 and owns that coordinate: 581.9 is still the overlay's,
    // 582 is not. The last argument overrides the position, so even x = 100 is refused.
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
        // The overlay has to lie above both siblings, or the tests would not show that presses
        // pass beneath it. All three are children of the window, which deletes them.
        overlay->raise();
        window.show();
    }

    // Declared before the window because members are built in this order and a QWidget needs an
    // existing QApplication.
    QApplication& application = testing::qtTestApplication();
    QWidget window;
    PressCounter* background = nullptr;
    QPushButton* retry = nullptr;
    WindowDragOverlay* overlay = nullptr;
};

TEST_F(WindowDragOverlayWindowTests, PressesOnTheBackgroundMoveTheWindowExceptInTheTrailingStrip) {
    // Addressed to the background itself, yet it must not arrive: 581 is one pixel left of the
    // strip at 582.
    press(*background, QPoint(581, 50));
    EXPECT_EQ(background->presses, 0);
    press(*background, QPoint(582, 50));
    EXPECT_EQ(background->presses, 1);
    // Far left of the strip, but with the right button: only a left press is held back here, so
    // the count goes from 1 to 2.
    press(*background, QPoint(10, 10), Qt::RightButton);
    EXPECT_EQ(background->presses, 2);
}

TEST_F(WindowDragOverlayWindowTests, AnEnabledControlUnderTheOverlayGetsItsPress) {
    int clicks = 0;
    QObject::connect(retry, &QPushButton::clicked, [&] { ++clicks; });
    press(*retry, QPoint(10, 10));
    EXPECT_TRUE(retry->isDown());
    // A click needs press and release on the same button. The window position is the button's
    // corner plus the local point: 300 + 10 and 80 + 10. No button is held any more once the
    // release is sent.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(310, 90),
                        retry->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(retry, &release);
    EXPECT_EQ(clicks, 1);

    retry->setEnabled(false);
    press(*retry, QPoint(10, 10));
    EXPECT_FALSE(retry->isDown());
}

TEST_F(WindowDragOverlayWindowTests, AnOverlayScrollBarsThumbUnderTheOverlayIsDraggedNotTheWindow) {
    auto* area = new QScrollArea(&window);
    area->setGeometry(0, 0, 400, 200);
    auto* content = new QWidget;
    // 1000 high in an area of 200, so there is something to scroll and the bar has a thumb to
    // press.
    content->setFixedSize(400, 1000);
    area->setWidget(content);
    OverlayScrollBar* bar = installOverlayScrollBar(*area);
    area->show();
    // The area was added after the overlay and so came to lie on top of it; without this raise the
    // overlay would not cover the bar.
    overlay->raise();
    // Lets the pending layout and show events run before the thumb's rectangle is read.
    QApplication::processEvents();
    press(*bar, bar->thumbRect().center());
    EXPECT_TRUE(area->verticalScrollBar()->isSliderDown());
}

TEST_F(WindowDragOverlayWindowTests, TheOverlayIsNeverTheTargetOfAPointerEvent) {
    // One point each over plain background, the trailing strip (590 is past 582) and the button,
    // which covers 300 to 380 by 80 to 108.
    for (const QPoint point : {QPoint(10, 10), QPoint(590, 10), QPoint(320, 90)}) {
        EXPECT_NE(window.childAt(point), overlay);
    }
}

// A move changes no button, so it names none as its cause; `buttons` alone says whether one is
// held during it.
void sendMouse(QWidget& target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const QPointF global = target.mapToGlobal(QPointF(local));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(target.mapTo(target.window(), local)), global, button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// Records the moves the desktop was asked for instead of asking it.
class RecordedMoves {
public:
    RecordedMoves() : saved_(PendingWindowMove::starter()) {
        // The starter is shared by the whole program and this one captures `this`, so the
        // destructor must put the old one back before the object is gone.
        PendingWindowMove::starter() = [this](QWindow& window, QPointF pressed) {
            moved.push_back(&window);
            anchors.push_back(pressed);
        };
    }
    ~RecordedMoves() { PendingWindowMove::starter() = saved_; }
    std::vector<QWindow*> moved;
    std::vector<QPointF> anchors;

private:
    std::function<void(QWindow&, QPointF)> saved_;
};

struct NoDoubleClickPreference final : TitleBarDoubleClickPreference {
    std::optional<std::string> actionOnDoubleClick() const override { return std::nullopt; }
};

TEST_F(WindowDragOverlayWindowTests, ABackgroundMovesTheWindowOnlyOnceThePointerTravelsWithTheButtonDown) {
    LumenvaleHostWindow host({QStringLiteral("历史记录"), QSize(500, 300), QSize(200, 100), QSize(), true, true});
    auto* root = new QWidget();
    auto* parentDrag = new ParentWindowDragBackground(root);
    parentDrag->setGeometry(20, 60, 100, 100);
    NoDoubleClickPreference preference;
    auto* titleBand = new TitlebarDoubleClickBackground(preference, root);
    titleBand->setGeometry(0, 0, 500, 40);
    host.setRootView(root);
    // Shown before the cases are built, since windowHandle() is null until the native window
    // exists.
    host.show();
    struct Case {
        const char* name;
        QWidget* target;
        QPoint at;
        QWindow* moves;
    };
    // The first case presses the fixture's background, where the overlay takes the press, and so
    // expects the fixture's window. The other three expect the host window.
    const std::vector<Case> cases = {
        {"overlay", background, QPoint(100, 50), window.windowHandle()},
        {"host window", &host, QPoint(300, 200), host.windowHandle()},
        {"parent drag background", parentDrag, QPoint(10, 10), host.windowHandle()},
        {"title band", titleBand, QPoint(200, 20), host.windowHandle()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.moves, nullptr);
        // Made anew for each case, so the counts below start from zero.
        RecordedMoves recorded;
        // A click in place, as a tap or a synthetic click sends it: nothing moves, nothing stays waiting.
        sendMouse(*c.target, QEvent::MouseButtonPress, c.at, Qt::LeftButton);
        EXPECT_TRUE(PendingWindowMove::isArmed());
        sendMouse(*c.target, QEvent::MouseButtonRelease, c.at, Qt::NoButton);
        EXPECT_FALSE(PendingWindowMove::isArmed());
        // 40 pixels away with no button held: a press left waiting after the release could show up
        // here as a move.
        sendMouse(*c.target, QEvent::MouseMove, c.at + QPoint(40, 0), Qt::NoButton);
        EXPECT_TRUE(recorded.moved.empty());

        // A drag: still inside the drag distance, then past it with the button held.
        sendMouse(*c.target, QEvent::MouseButtonPress, c.at, Qt::LeftButton);
        sendMouse(*c.target, QEvent::MouseMove, c.at + QPoint(1, 0), Qt::LeftButton);
        EXPECT_TRUE(recorded.moved.empty());
        // Past the drag distance on the x axis alone; a distance of 10 gives an offset of (12, 3).
        sendMouse(*c.target, QEvent::MouseMove, c.at + QPoint(QApplication::startDragDistance() + 2, 3),
                  Qt::LeftButton);
        EXPECT_EQ(recorded.moved, std::vector<QWindow*>{c.moves});
        // The desktop's move begins at the press, not where the pointer crossed the drag distance.
        ASSERT_EQ(recorded.anchors.size(), 1u);
        EXPECT_EQ(recorded.anchors[0], QPointF(c.target->mapToGlobal(c.at)));
        // More travel in the same drag must not ask the desktop for a second move.
        sendMouse(*c.target, QEvent::MouseMove, c.at + QPoint(60, 0), Qt::LeftButton);
        EXPECT_EQ(recorded.moved.size(), 1u);
        sendMouse(*c.target, QEvent::MouseButtonRelease, c.at + QPoint(60, 0), Qt::NoButton);
    }
}

TEST(ShiftDraggableBackgroundTests, ShiftKeepsTheWindowInPlace) {
    testing::qtTestApplication();
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // The row asks this function for the modifiers and it reads the local by reference, so each
    // assignment below changes what the row sees without a real keyboard.
    ShiftDraggableBackground row(nullptr, [&] { return modifiers; });
    EXPECT_TRUE(row.mouseDownCanMoveWindow(QPoint()));
    // Shift counts even in company, so comparing the whole set with Shift would be wrong; Control
    // alone does not hold the window.
    modifiers = Qt::ShiftModifier | Qt::ControlModifier;
    EXPECT_FALSE(row.mouseDownCanMoveWindow(QPoint()));
    modifiers = Qt::ControlModifier;
    EXPECT_TRUE(row.mouseDownCanMoveWindow(QPoint()));
}

}  // namespace
}  // namespace lumenvale
