#include <gtest/gtest.h>

#include "App/Session/AppNotificationNames.hpp"
#include "App/Subtitle/SubtitleChromeState.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Subtitle/SubtitleChromeHarness.hpp"

namespace lumenvale {
namespace {

class SubtitleChromeStateTest : public ::testing::Test, protected testing::SubtitleChromeHarness {
protected:
    void menu(bool open) { notifications.post(std::string(open ? menuDidBeginTracking : menuDidEndTracking)); }
    bool presented() const { return chrome.isPresented.get(); }
};

TEST_F(SubtitleChromeStateTest, OnScreenWithThePointerAwayItHidesAfterTheDelayAndNotBefore) {
    chrome.refreshPresence();
    timers.advance(0.159);
    EXPECT_TRUE(presented());
    timers.advance(0.001);
    EXPECT_FALSE(presented());
    chrome.setBodyHovering(true);
    EXPECT_TRUE(presented());
}

TEST_F(SubtitleChromeStateTest, LeavingAndReturningWithinTheDelayNeverHides) {
    chrome.setBodyHovering(false);
    timers.advance(0.1);
    pointer.inside = true;
    chrome.setBodyHovering(true);
    timers.advance(1.0);
    EXPECT_TRUE(presented());
}

TEST_F(SubtitleChromeStateTest, OnlyTheLastOfManyScheduledHidesActs) {
    int changes = 0;
    const Subscription counting = chrome.isPresented.subscribe([&](bool) { ++changes; });
    for (int i = 0; i < 5; ++i) {
        chrome.setBodyHovering(false);
        timers.advance(0.1);
    }
    EXPECT_TRUE(presented());
    timers.advance(0.06);
    EXPECT_FALSE(presented());
    EXPECT_EQ(changes, 1);
}

TEST_F(SubtitleChromeStateTest, AnOpenMenuKeepsTheChromeUntilItClosesWithThePointerOutside) {
    chrome.setBodyHovering(false);
    menu(true);
    timers.advance(1.0);
    chrome.setBodyHovering(false);  // refused while the menu tracks
    timers.advance(1.0);
    EXPECT_TRUE(presented());
    menu(false);
    timers.advance(0.159);
    EXPECT_TRUE(presented());
    timers.advance(0.001);
    EXPECT_FALSE(presented());
    menu(true);  // a menu elsewhere (menu bar, tray) shows the chrome too
    EXPECT_TRUE(presented());
}

TEST_F(SubtitleChromeStateTest, AMenuClosingWithThePointerInsideSchedulesNothing) {
    pointer.inside = true;
    menu(true);
    menu(false);
    timers.advance(10 * SubtitleChromeState::presenceCheckInterval);
    EXPECT_TRUE(presented());
}

TEST_F(SubtitleChromeStateTest, APointerRestingAfterAnEnterWakesNobodyAndOneWithoutAnEnterIsLookedAtUntilItLeaves) {
    // At rest after an enter: one look after the last movement, then nothing until the leave.
    pointer.inside = true;
    chrome.setBodyHovering(true);
    timers.advance(SubtitleChromeState::presenceCheckInterval + 0.01);
    EXPECT_TRUE(presented());
    EXPECT_EQ(timers.pendingCount(), 0u);
    chrome.setBodyHovering(false);
    pointer.inside = false;
    timers.advance(SubtitleChromeState::hideDelay + 0.01);
    EXPECT_FALSE(presented());

    // Shown with the pointer inside but no enter for it (a menu of ours closed over the window): looked at until
    // the pointer is gone, though no leave comes for it.
    pointer.inside = true;
    menu(true);
    menu(false);
    timers.advance(3 * SubtitleChromeState::presenceCheckInterval);
    EXPECT_TRUE(presented());
    EXPECT_EQ(timers.pendingCount(), 1u);
    pointer.inside = false;
    timers.advance(SubtitleChromeState::presenceCheckInterval + SubtitleChromeState::hideDelay + 0.01);
    EXPECT_FALSE(presented());
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(SubtitleChromeStateTest, AShowThePointerWasNotInsideForHidesAfterOneLook) {
    pointer.inside = false;  // an enter reported for a pointer the window frame puts outside
    chrome.setBodyHovering(true);
    timers.advance(SubtitleChromeState::presenceCheckInterval / 2);
    EXPECT_TRUE(presented());
    timers.advance(SubtitleChromeState::presenceCheckInterval / 2 + SubtitleChromeState::hideDelay + 0.01);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(chrome.bodyHovering());
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(SubtitleChromeStateTest, TheRealPointerDecidesWhenTheSubtitleWindowExists) {
    pointer.inside = true;
    chrome.setBodyHovering(false);  // the tracking says out, the window frame says in
    timers.advance(0.2);
    EXPECT_TRUE(presented());

    pointer.inside = std::nullopt;  // no subtitle window: the tracked hover decides
    chrome.setBodyHovering(true);
    chrome.refreshPresence();
    timers.advance(0.2);
    EXPECT_TRUE(presented());
    chrome.setBodyHovering(false);
    timers.advance(0.2);
    EXPECT_FALSE(presented());
}

TEST_F(SubtitleChromeStateTest, AHideDueAfterTheStateIsGoneDoesNothing) {
    auto state =
        std::make_unique<SubtitleChromeState>(SubtitleChromeState::Environment{main, timers, pointer, notifications});
    state->setBodyHovering(false);
    state.reset();
    EXPECT_NO_FATAL_FAILURE(timers.advance(0.2));
}

}  // namespace
}  // namespace lumenvale
