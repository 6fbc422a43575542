/*
 * Feeds hand-made pointer events to a window and counts what a mouse tracker over part of it
 * reports, then checks two helpers that hand a callback the window they sit in. The events go to
 * the QWindow, not to a widget, so they take the route of real input from there on. A helper's
 * first report is awaited in the event loop, while a later update must have reported by the time
 * it returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>

#include "App/Views/Application/MouseActivityTracker.hpp"
#include "App/Views/Window/WindowAccessor.hpp"
#include "App/Views/Window/WindowReferenceReader.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class MouseActivityTrackerTests : public ::testing::Test {
protected:
    // The tracker covers x 0 to 200 of a 300 px window, which leaves a strip where the pointer is
    // in the window but outside the area.
    void SetUp() override {
        window.resize(300, 200);
        tracker = new MouseActivityTracker([this] { ++enteredOrMoved; }, [this] { ++exited; }, &window);
        tracker->setGeometry(0, 0, 200, 200);
        window.show();
        ASSERT_TRUE(testing::processEventsUntil([&] { return window.windowHandle() != nullptr; }));
        QApplication::processEvents();
        // Showing may have put the (virtual) pointer in the window: start from outside.
        leave();
        // Cleared last, so that reports from showing the window or from the leave above don't
        // reach a test's counts.
        enteredOrMoved = 0;
        exited = 0;
    }

    void enter(QPointF at) {
        QEnterEvent event(at, at, window.mapToGlobal(at));
        QApplication::sendEvent(window.windowHandle(), &event);
    }
    void move(QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(window.windowHandle(), &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(window.windowHandle(), &event);
    }

    // Declared before the window: members are built in this order, and a QWidget needs the
    // QApplication to exist.
    QApplication& application = testing::qtTestApplication();
    QWidget window;
    MouseActivityTracker* tracker = nullptr;
    int enteredOrMoved = 0;
    int exited = 0;
};

TEST_F(MouseActivityTrackerTests, EnterAndLeaveWithoutMovingReportOnceEach) {
    enter(QPointF(50, 50));
    leave();
    EXPECT_EQ(enteredOrMoved, 1);
    EXPECT_EQ(exited, 1);
}

TEST_F(MouseActivityTrackerTests, EveryMoveInsideReportsAndLeavingTheAreaExits) {
    enter(QPointF(50, 50));
    move(QPointF(60, 50));
    move(QPointF(70, 50));
    EXPECT_EQ(enteredOrMoved, 3);
    move(QPointF(250, 50));  // still in the window, outside the tracked area
    EXPECT_EQ(exited, 1);
    // The exit was reported at x = 250, so leaving the window from there must not count a second
    // one.
    leave();
    EXPECT_EQ(exited, 1);
    EXPECT_EQ(enteredOrMoved, 3);
}

TEST_F(MouseActivityTrackerTests, ClicksReachTheContentBeneath) {
    QWidget* content = new QWidget(&window);
    content->setGeometry(0, 0, 200, 200);
    content->show();
    tracker->raise();
    EXPECT_EQ(window.childAt(QPoint(50, 50)), content);
}

TEST(WindowAccessorTests, AppliesTheLimitsAfterEnteringTheWindowAndAgainOnEveryUpdate) {
    testing::qtTestApplication();
    QWidget window;
    QWidget* seen = nullptr;
    auto* accessor = new WindowAccessor(QSize(400, 648), QSize(2000, 1500), [&](QWidget& w) { seen = &w; }, &window);
    EXPECT_EQ(seen, nullptr);
    ASSERT_TRUE(testing::processEventsUntil([&] { return seen != nullptr; }));
    EXPECT_EQ(seen, &window);
    EXPECT_EQ(window.minimumSize(), QSize(400, 648));
    // Loosened by hand, so the next check passes through what update sets and not through what the
    // first entry left.
    window.setMinimumSize(100, 100);
    accessor->update(QSize(400, 648), QSize(2000, 1500), [&](QWidget& w) { seen = &w; });
    EXPECT_EQ(window.minimumSize(), QSize(400, 648));
    EXPECT_EQ(window.maximumSize(), QSize(2000, 1500));
}

TEST(WindowReferenceReaderTests, ReportsTheWindowOrItsAbsenceOnEveryUpdate) {
    testing::qtTestApplication();
    QWidget window;
    std::vector<QWidget*> reports;
    const auto record = [&](QWidget* w) { reports.push_back(w); };
    auto* reader = new WindowReferenceReader(record, &window);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports.back(), &window);
    // Outside the window the reader has none to report, and no parent deletes it any more, hence
    // the delete below.
    reader->setParent(nullptr);
    reader->update(record);
    EXPECT_EQ(reports.back(), nullptr);
    delete reader;
}

}  // namespace
}  // namespace lumenvale
