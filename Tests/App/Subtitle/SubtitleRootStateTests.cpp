/*
 * Drives the root state of the subtitle window from outside, through posted notifications,
 * settings changes and direct view calls, and reads back its toast, its window flags and its
 * callbacks. Toasts run on virtual time, while settings changes arrive through the manual main
 * executor, so a test has to run that executor before it looks. Full screen is answered by a set
 * that the tests fill, and the three session and device callbacks only count.
 */
#include <gtest/gtest.h>

#include "App/Session/AppNotificationNames.hpp"
#include "App/Subtitle/SubtitleRootState.hpp"
#include "App/Window/WindowNotificationNames.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Subtitle/SubtitleChromeHarness.hpp"

namespace lumenvale {
namespace {

class SubtitleRootStateTest : public AppSettingsFixture, protected testing::SubtitleChromeHarness {
protected:
    // load() comes first because the window settings store and the root state are both built on
    // *settings. The titles matter as well: the root state can find the subtitle window by its
    // title.
    SubtitleRootStateTest() {
        load();
        subtitle = &windowSystem.addWindow("实时字幕", true);
        history = &windowSystem.addWindow("历史记录", false);
        settingsWindow = &windowSystem.addWindow("设置", false);
        windowSettings = std::make_unique<SubtitleWindowSettingsStore>(*settings, main);
        state = std::make_unique<SubtitleRootState>(SubtitleRootState::Environment{
            .mainExecutor = main,
            .timers = timers,
            .notifications = notifications,
            .windowSystem = windowSystem,
            .chrome = chrome,
            .windowSettings = *windowSettings,
            .isFullScreen = [this](const WindowSystem::Window& window) { return fullScreen.contains(&window); },
            .validateRecognitionSelection = [this] { ++validations; },
            .refreshInputDevices = [this] { ++deviceRefreshes; },
            .stopListeningForDisappear = [this] { ++stops; },
        });
    }

    // The parameter has the base type on purpose. std::any remembers the exact type put in, so a
    // FakeWindow pointer stored directly would not be found by a cast to WindowSystem::Window*.
    void post(std::string_view name, WindowSystem::Window* window) {
        notifications.post(std::string(name), std::any(window));
    }

    FakeWindowSystem::FakeWindow* subtitle = nullptr;
    FakeWindowSystem::FakeWindow* history = nullptr;
    FakeWindowSystem::FakeWindow* settingsWindow = nullptr;
    // The answer behind isFullScreen. A full-screen notification does not change it, so tests edit
    // the set before they post.
    std::set<const WindowSystem::Window*> fullScreen;
    std::unique_ptr<SubtitleWindowSettingsStore> windowSettings;
    // Declared after the window settings store it is built with, so it is destroyed before it.
    std::unique_ptr<SubtitleRootState> state;
    int validations = 0;
    int deviceRefreshes = 0;
    int stops = 0;
};

TEST_F(SubtitleRootStateTest, ASecondToastReplacesTheFirstAndOwnsTheHide) {
    notifications.post(std::string(showHudToast), std::string("doc.text.fill"));
    timers.advance(0.5);
    // This toast asks for 1.5 seconds and starts at 0.5, so it is due to hide at 2.0. The plain
    // string before it carried just an icon.
    notifications.post(std::string(showHudToast), HudToastPayload{"eraser.fill", "已清空", 1.5});
    EXPECT_EQ(state->toast().icon(), "eraser.fill");
    EXPECT_EQ(state->toast().message(), "已清空");
    timers.advance(0.6);  // the first toast's time is up: its hide finds a newer toast
    EXPECT_TRUE(state->toast().isShown());
    // The clock is now at 0.5 + 0.6 + 0.9 = 2.0, the end of the second toast's own time.
    timers.advance(0.9);
    EXPECT_FALSE(state->toast().isShown());
}

TEST_F(SubtitleRootStateTest, OnlyAnAbsentMessageGivesTheSquareToastAndOddPayloadsShowNothing) {
    // An empty string is still a message and gets the wide size; only nullopt gives the square
    // one.
    EXPECT_EQ(SubtitleToastState::size(std::string()), (SubtitleToastState::Size{220, 136}));
    EXPECT_EQ(SubtitleToastState::size(std::nullopt), (SubtitleToastState::Size{144, 144}));
    // A payload of the wrong type and a missing payload are both ignored without showing a toast.
    notifications.post(std::string(showHudToast), 42);
    notifications.post(std::string(showHudToast));
    EXPECT_FALSE(state->toast().isShown());
    notifications.post(std::string(showHudToast), std::string("doc.on.doc.fill"));
    EXPECT_FALSE(state->toast().message().has_value());
    timers.advance(1.0);
    EXPECT_FALSE(state->toast().isShown());
}

TEST_F(SubtitleRootStateTest, KeepOnTopChangesShowThePinButNotTheValueAtOpening) {
    state->viewAppeared();
    main.runUntilIdle();
    EXPECT_FALSE(state->toast().isShown());
    const bool onTop = settings->keepOnTop.get();
    settings->keepOnTop = !onTop;
    main.runUntilIdle();
    EXPECT_TRUE(state->toast().isShown());
    // The icon shows the new value: if keep-on-top was on, the change turned it off and the pin is
    // struck through.
    EXPECT_EQ(state->toast().icon(), onTop ? "pin.slash.fill" : "pin.fill");
    EXPECT_FALSE(state->toast().message().has_value());
    // The window store publishes for any field in its snapshot, so the root state has to compare
    // keep-on-top itself or each opacity change would show a pin.
    settings->bgOpacity = 40;  // the window snapshot changes, keep-on-top does not
    timers.advance(1.0);
    main.runUntilIdle();
    EXPECT_FALSE(state->toast().isShown());
    EXPECT_EQ(stops, 0);
}

TEST_F(SubtitleRootStateTest, ComingOnScreenReadsTheWindowsAndTheDevices) {
    // No notification is posted for this, so viewAppeared has to look at the windows by itself.
    history->setVisible(true);
    state->viewAppeared();
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(deviceRefreshes, 1);
    EXPECT_TRUE(state->isHistoryOpen());
    EXPECT_FALSE(state->isSettingsOpen());
}

TEST_F(SubtitleRootStateTest, ClosingTheHistoryWindowClearsItsFlagAtOnce) {
    history->setVisible(true);
    settingsWindow->setVisible(true);
    post(WindowNotificationNames::didBecomeKey, history);
    ASSERT_TRUE(state->isHistoryOpen());
    // Reading visibility here would leave the flag set, so the closing window named in the payload
    // has to decide.
    post(WindowNotificationNames::willClose, history);  // still visible while the notification is delivered
    EXPECT_FALSE(state->isHistoryOpen());
    EXPECT_TRUE(state->isSettingsOpen());
    post(WindowNotificationNames::willClose, settingsWindow);
    EXPECT_FALSE(state->isSettingsOpen());
}

TEST_F(SubtitleRootStateTest, OnlyTheOwnWindowsFullScreenCounts) {
    fullScreen.insert(history);
    post(WindowNotificationNames::didEnterFullScreen, history);
    EXPECT_FALSE(state->isWindowFullscreen());

    post(WindowNotificationNames::didEnterFullScreen, subtitle);  // its own window is not known yet
    EXPECT_FALSE(state->isWindowFullscreen());
    state->windowReferenceChanged(subtitle);
    fullScreen.insert(subtitle);
    post(WindowNotificationNames::didEnterFullScreen, subtitle);
    EXPECT_TRUE(state->isWindowFullscreen());
    EXPECT_TRUE(state->windowButtonsVisible());
    fullScreen.erase(subtitle);
    // The exit of another window must not trigger a new reading: the subtitle window has already
    // left the set, yet the flag holds until its own exit arrives.
    post(WindowNotificationNames::didExitFullScreen, history);
    EXPECT_TRUE(state->isWindowFullscreen());
    post(WindowNotificationNames::didExitFullScreen, subtitle);
    EXPECT_FALSE(state->isWindowFullscreen());
}

TEST_F(SubtitleRootStateTest, WithoutAKnownWindowTheSubtitleWindowIsFoundByTitle) {
    fullScreen.insert(subtitle);
    // No window reference was given and the notification is about the history window, yet the
    // full-screen state read is that of the subtitle window.
    post(WindowNotificationNames::didBecomeKey, history);
    EXPECT_TRUE(state->isWindowFullscreen());
}

TEST_F(SubtitleRootStateTest, LeavingTheWindowStopsTheSession) {
    state->viewLeftWindow();
    EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace lumenvale
