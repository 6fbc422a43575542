/*
 * Checks how the window buttons are hidden, shown, faded and put back in place. Two things finish
 * later and are run by hand here: fades, through the callbacks RecordedButtons keeps, and posted
 * work, through the manual executor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Window/WindowButtonsChrome.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/App/Window/RecordedWindowButtons.hpp"

namespace lumenvale {
namespace {

using testing::RecordedButtons;

class WindowButtonsChromeTests : public ::testing::Test {
protected:
    void SetUp() override {
        chrome.fadeDuration = 0.45;
        chrome.attach(&buttons);
        // Runs the work that attaching posted, so that only the test's own calls are in the log
        // once it is cleared.
        main.runUntilIdle();
        buttons.calls.clear();
    }

    ManualExecutor main;
    WindowButtonsChrome chrome{main};
    RecordedButtons buttons{3};
};

TEST_F(WindowButtonsChromeTests, ASecondHideDoesNothingAtAll) {
    chrome.configure(false, false);
    EXPECT_EQ(buttons.calls, (std::vector<std::string>{"alpha 0", "hide"}));
    buttons.calls.clear();
    chrome.configure(false, true);
    EXPECT_TRUE(buttons.calls.empty());
}

TEST_F(WindowButtonsChromeTests, AShowWhileShownOnlyPlaces) {
    chrome.configure(true, false);
    buttons.calls.clear();
    buttons.origins[0].x += 5;
    // One "place" is expected for two moved buttons: 5 is corrected, 0.2 is not, so y stays at 17
    // + 0.2.
    buttons.origins[1].y += 0.2;  // within the tolerance: left alone
    chrome.configure(true, true);
    EXPECT_EQ(buttons.calls, (std::vector<std::string>{"place"}));
    EXPECT_EQ(buttons.origins[1].y, 17.2);
}

TEST_F(WindowButtonsChromeTests, AShowDuringAFadeOutKeepsTheButtons) {
    chrome.configure(true, false);
    chrome.configure(false, true);
    ASSERT_EQ(buttons.pendingFades.size(), 1u);
    chrome.configure(true, true);
    EXPECT_FALSE(buttons.hidden);
    // The show started a fade of its own, so the outdated callback is at index 0. Run late, it
    // must not hide buttons that are wanted again.
    ASSERT_EQ(buttons.pendingFades.size(), 2u);
    buttons.pendingFades[0]();  // the fade-out ends late
    EXPECT_FALSE(buttons.hidden);

    // Without a show in between, the fade-out hides them when it ends.
    chrome.configure(false, true);
    buttons.pendingFades.back()();
    EXPECT_TRUE(buttons.hidden);
}

TEST_F(WindowButtonsChromeTests, WithoutFadeAnAnimatedRequestAppliesAtOnceAndShowingPlacesAgainLater) {
    chrome.fadeDuration = 0;
    chrome.configure(false, true);
    EXPECT_TRUE(buttons.hidden);
    EXPECT_EQ(buttons.alpha, 0);
    buttons.calls.clear();
    chrome.configure(true, true);
    // No "place" here, since the buttons are still in their slots.
    EXPECT_EQ(buttons.calls, (std::vector<std::string>{"unhide", "alpha 1", "unhide"}));
    buttons.origins[2].x = 0;
    main.runUntilIdle();
    // Showing also posted a second placement, which undoes a move made in between: 22 + 2 * 20 =
    // 62.
    EXPECT_EQ(buttons.origins[2].x, 62);
}

TEST_F(WindowButtonsChromeTests, LayoutPlacesOnlyWhileMeantToBeVisible) {
    chrome.configure(false, false);
    buttons.origins[0].x = 0;
    chrome.layout();
    // While hidden, layout leaves even a misplaced button where it is.
    EXPECT_EQ(buttons.origins[0].x, 0);
    chrome.configure(true, false);
    buttons.origins[0].x = 0;
    chrome.layout();
    EXPECT_EQ(buttons.origins[0].x, 22);
}

}  // namespace
}  // namespace lumenvale
