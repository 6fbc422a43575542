/*
 * Checks how windows are found by title, shown, hidden and brought forward, against a fake window
 * system that counts the calls made on each window. Showing places a hidden window and activates
 * the program. Toggling closes a window only if it is visible, on the active workspace and not
 * covered; otherwise it brings it to the user. The tests set up those states on the fake windows
 * and compare its counters.
 */
#include <gtest/gtest.h>

#include "App/Window/LumenvaleWindowPresenter.hpp"
#include "Platform/System/FakeWindowSystem.hpp"

namespace lumenvale {
namespace {

using FakeWindow = FakeWindowSystem::FakeWindow;

class LumenvaleWindowPresenterTests : public ::testing::Test {
protected:
    LumenvaleWindowPresenter presenter{{windows, [this] { return keepOnTop; }, {}}};
    FakeWindowSystem windows;
    bool keepOnTop = true;
};

TEST_F(LumenvaleWindowPresenterTests, FindsTheFirstWindowWithExactlyThatTitle) {
    // Differs only by a trailing space, so a match that trims or compares prefixes would return
    // this one. Of the two equal titles after it, the first added wins.
    windows.addWindow("设置 ", false);
    auto& settings = windows.addWindow("设置", false);
    windows.addWindow("设置", false);
    EXPECT_EQ(presenter.window("设置"), &settings);
    EXPECT_EQ(presenter.window("历史记录"), nullptr);
}

TEST_F(LumenvaleWindowPresenterTests, ShowingTheSubtitleWindowStacksItLimitsItAndActivates) {
    auto& subtitle = windows.addWindow("实时字幕", false);
    subtitle.minimum = {100, 80};
    subtitle.maximum = {2000, 2000};
    presenter.showSubtitleWindow(&subtitle);
    EXPECT_EQ(subtitle.level, WindowSystem::Level::floating);
    EXPECT_EQ(subtitle.appliedCollectionBehavior(), WindowSystem::onTopCollectionBehavior);
    // Only the width is raised, from 100 to 650; the height of 80 stays. The old maximum of 2000 x
    // 2000 is dropped.
    EXPECT_EQ(subtitle.minimum, (WindowSystem::Size{650, 80}));
    EXPECT_EQ(subtitle.maximum, (WindowSystem::Size{0, 0}));
    EXPECT_EQ(subtitle.orderFrontCount, 1);
    EXPECT_EQ(windows.activationCount, 1);

    // The presenter asks for this flag again at each show, so the change takes effect the next
    // time the window is shown, not before.
    keepOnTop = false;
    // A null window is allowed: there is nothing to stack, but the program is still activated.
    presenter.showSubtitleWindow(nullptr);
    EXPECT_EQ(windows.activationCount, 2);
    presenter.showSubtitleWindow(&subtitle);
    EXPECT_EQ(subtitle.level, WindowSystem::Level::normal);
    EXPECT_EQ(subtitle.appliedCollectionBehavior(), WindowSystem::ordinaryCollectionBehavior);
}

TEST_F(LumenvaleWindowPresenterTests, AWindowNotBuiltIsOnlyActivatedByShowAndIgnoredByToggle) {
    // Neither window exists, so each show only activates, which gives 2. The toggles below must
    // leave that count alone.
    presenter.showSettingsWindow();
    presenter.showHistoryWindow();
    EXPECT_EQ(windows.activationCount, 2);
    presenter.toggleSettingsWindow();
    presenter.toggleHistoryWindow();
    EXPECT_EQ(windows.activationCount, 2);
}

TEST_F(LumenvaleWindowPresenterTests, TogglingTheSettingsWindowHidesItHereAndShowsItCentredAgain) {
    auto& settings = windows.addWindow("设置", false);
    presenter.toggleSettingsWindow();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.centerCount, 1);
    // Masked because only this one flag matters here; the window may carry others.
    EXPECT_EQ(settings.collectionBehavior() & WindowSystem::moveToActiveSpace, WindowSystem::moveToActiveSpace);
    EXPECT_EQ(windows.activationCount, 1);

    presenter.toggleSettingsWindow();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(settings.closeCount, 1);
    // Hiding does not activate the program, so the count stays at the 1 from the first toggle.
    EXPECT_EQ(windows.activationCount, 1);

    presenter.toggleSettingsWindow();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.centerCount, 2);
}

TEST_F(LumenvaleWindowPresenterTests, AWindowLainOverByAnotherComesForwardAndOnlyTheNextToggleCloses) {
    for (const char* title : {"设置", "历史记录"}) {
        auto& window = windows.addWindow(title, true);
        window.covered = true;
        // Compared as text; comparing the two const char pointers would only compare addresses.
        const bool settings = std::string_view(title) == "设置";
        const auto toggle = [&] { settings ? presenter.toggleSettingsWindow() : presenter.toggleHistoryWindow(); };
        toggle();
        EXPECT_EQ(window.closeCount, 0) << title;
        EXPECT_EQ(window.orderFrontCount, 1) << title;
        EXPECT_FALSE(windows.isCovered(window)) << title;
        // The first toggle uncovered the window, so this one finds it visible and in front and
        // closes it.
        toggle();
        EXPECT_EQ(window.closeCount, 1) << title;
        EXPECT_FALSE(window.isVisible()) << title;
    }
}

TEST_F(LumenvaleWindowPresenterTests, AHistoryWindowOnAnotherWorkspaceComesHereInsteadOfClosing) {
    int firstShowFrames = 0;
    // Counts the calls to the function that gives the history window its first frame. The
    // fixture's presenter has none.
    LumenvaleWindowPresenter withLayout{{windows, [] { return true; }, [&](WindowSystem::Window&) {
                                             ++firstShowFrames;
                                         }}};
    auto& history = windows.addWindow("历史记录", true);
    history.onActiveWorkspace = false;
    withLayout.toggleHistoryWindow();
    EXPECT_EQ(history.closeCount, 0);
    EXPECT_EQ(history.orderFrontCount, 1);
    EXPECT_TRUE(history.isOnActiveWorkspace());
    // Visible already: no first-show frame.
    EXPECT_EQ(firstShowFrames, 0);

    history.setVisible(false);
    withLayout.showHistoryWindow();
    EXPECT_EQ(firstShowFrames, 1);
    // The frame function stands in for centring. With the fixture's presenter, which lacks one,
    // the next test sees the history window centred.
    EXPECT_EQ(history.centerCount, 0);
}

TEST_F(LumenvaleWindowPresenterTests, AHiddenWindowOpensOnTheScreenItWasAskedFromAndAnOpenOneStaysWhereItIs) {
    auto& settings = windows.addWindow("设置", false);
    auto& history = windows.addWindow("历史记录", false);
    presenter.showSettingsWindow();
    presenter.toggleHistoryWindow();
    // Moved first: the centring and the history frame are worked out on the screen it lands on.
    EXPECT_EQ(settings.placements, (std::vector<std::string>{"asking screen", "center"}));
    EXPECT_EQ(history.placements, (std::vector<std::string>{"asking screen", "center"}));

    // Covered, so the toggle below brings the window forward instead of closing it. Neither window
    // may be placed again, which would undo where the user put it.
    history.covered = true;
    presenter.showSettingsWindow();
    presenter.toggleHistoryWindow();
    EXPECT_EQ(settings.placements.size(), 2u);
    EXPECT_EQ(history.placements.size(), 2u);
}

}  // namespace
}  // namespace lumenvale
