/*
 * Drives the title bar band with made-up double clicks and a settable desktop preference. The
 * fixture lays a 60-pixel-high band over the top of a plain window, and the tests check both the
 * action the band picks and what then happens to the window. A preference changed between clicks
 * has to count at the next one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <optional>
#include <string>

#include "App/Views/Window/TitlebarDoubleClickBackground.hpp"
#include "App/Window/TitleBarDoubleClickPreference.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class FakeTitleBarDoubleClickPreference final : public TitleBarDoubleClickPreference {
public:
    // Left empty, it stands for a desktop with no such setting, for which a double click is
    // expected to zoom.
    std::optional<std::string> value;
    std::optional<std::string> actionOnDoubleClick() const override { return value; }
};

class TitlebarDoubleClickBackgroundTests : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(500, 300);
        band = new TitlebarDoubleClickBackground(preference, &window);
        band->setGeometry(0, 0, 500, 60);
        window.show();
    }

    void doubleClick() {
        // Inside the band, which covers y from 0 to 59.
        const QPointF at(100, 30);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(band, &event);
    }

    FakeTitleBarDoubleClickPreference preference;
    // Declared before the window because a QWidget needs a QApplication to exist first. The band
    // is the window's child and goes with it, before the preference it was given.
    QApplication& application = testing::qtTestApplication();
    QWidget window;
    TitlebarDoubleClickBackground* band = nullptr;
};

TEST_F(TitlebarDoubleClickBackgroundTests, ReadsTheDesktopSettingOnEachDoubleClick) {
    EXPECT_EQ(band->actionFor(1), TitleBarDoubleClickAction::drag);
    EXPECT_EQ(band->actionFor(2), TitleBarDoubleClickAction::zoom);
    preference.value = "None";
    EXPECT_EQ(band->actionFor(2), TitleBarDoubleClickAction::nothing);
    preference.value = "Minimize";
    EXPECT_EQ(band->actionFor(2), TitleBarDoubleClickAction::minimize);
    EXPECT_FALSE(band->mouseDownCanMoveWindow(QPoint(5, 5)));
}

TEST_F(TitlebarDoubleClickBackgroundTests, ADoubleClickZoomsOrMinimisesTheWindow) {
    doubleClick();
    EXPECT_TRUE(window.isMaximized());
    doubleClick();
    EXPECT_FALSE(window.isMaximized());
    preference.value = "Minimize";
    doubleClick();
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(TitlebarDoubleClickBackgroundTests, InFullScreenADoubleClickDoesNothing) {
    window.showFullScreen();
    preference.value = "Minimize";
    // Outside full screen the same "Minimize" setting gives minimize, so full screen has to win
    // over the preference.
    EXPECT_EQ(band->actionFor(2), TitleBarDoubleClickAction::nothing);
    doubleClick();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isFullScreen());
}

}  // namespace
}  // namespace lumenvale
