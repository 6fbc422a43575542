/*
 * Checks what a launcher click does while the app is already running. Without a subtitle window
 * the caller is told to go on with its default; otherwise the window is shown or hidden and, if
 * the setting asks for it, the session is started or stopped along with it. Window changes are
 * made during the call, but session requests wait on the main executor, so they show up in the
 * recorded calls only after it has run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Launch/Lifecycle/LumenvaleLauncherReopenHandler.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Platform/System/FakeWindowSystem.hpp"

namespace lumenvale {
namespace {

class LumenvaleLauncherReopenHandlerTests : public ::testing::Test {
protected:
    // The callbacks read the fixture's flags when they are invoked, and session requests are
    // recorded as a verb followed by the trigger's token.
    LumenvaleLauncherReopenHandler::Environment environment() {
        return {
            .windowSystem = windowSystem,
            .mainExecutor = executor,
            .launcherClickTogglesRecord = [this] { return togglesRecord; },
            .keepOnTop = [this] { return keepOnTop; },
            .startListening = [this](const LiveSessionControlTrigger& t) { calls.push_back("start " + t.token); },
            .stopListening = [this](const LiveSessionControlTrigger& t) { calls.push_back("stop " + t.token); },
            .hasStatusIcon = [this] { return statusIcon; },
        };
    }

    FakeWindowSystem windowSystem;
    ManualExecutor executor;
    bool togglesRecord = false;
    bool keepOnTop = false;
    bool statusIcon = true;
    std::vector<std::string> calls;
};

TEST_F(LumenvaleLauncherReopenHandlerTests, WithoutASubtitleWindowTheDefaultApplies) {
    // True leaves the reopen to the caller's default handling; false, as in the tests below, means
    // it has been dealt with.
    EXPECT_TRUE(LumenvaleLauncherReopenHandler::handleReopen(nullptr, environment()));
    executor.runUntilIdle();
    EXPECT_TRUE(calls.empty());
}

TEST_F(LumenvaleLauncherReopenHandlerTests, ClicksToggleTheWindowAndWithTheSettingTheSession) {
    // With the setting on, a visible window is hidden and the session stopped, and a hidden one is
    // shown and the session started. With it off, the window still toggles but no call is
    // expected.
    const struct {
        bool togglesRecord;
        bool keepOnTop;
        bool visible;
        std::vector<std::string> calls;
    } cases[] = {
        {false, false, true, {}},
        {false, true, false, {}},
        {false, false, false, {}},
        {true, false, true, {"stop dock.reopen.toggleRecord"}},
        {true, true, false, {"start dock.reopen.toggleRecord"}},
    };
    for (const auto& c : cases) {
        // A fresh fake resets the activation count and drops the previous case's window. It has to
        // be assigned before addWindow, whose reference points into it.
        windowSystem = FakeWindowSystem();
        auto& window = windowSystem.addWindow("实时字幕", c.visible);
        togglesRecord = c.togglesRecord;
        keepOnTop = c.keepOnTop;
        calls.clear();
        EXPECT_FALSE(LumenvaleLauncherReopenHandler::handleReopen(&window, environment()));
        // The session is asked only after the reopen has returned.
        EXPECT_TRUE(calls.empty());
        executor.runUntilIdle();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(window.isVisible(), !c.visible);
        if (c.visible) {
            EXPECT_EQ(window.closeCount, 1);
            EXPECT_EQ(windowSystem.activationCount, 0);
        } else {
            EXPECT_EQ(window.orderFrontCount, 1);
            EXPECT_EQ(windowSystem.activationCount, 1);
            // Keep-on-top is applied as the window is shown, and has to set the level and the
            // collection behaviour together.
            EXPECT_EQ(window.level, c.keepOnTop ? WindowSystem::Level::floating : WindowSystem::Level::normal);
            EXPECT_EQ(window.collectionBehavior(), c.keepOnTop ? WindowSystem::onTopCollectionBehavior
                                                               : WindowSystem::ordinaryCollectionBehavior);
        }
    }
}

TEST_F(LumenvaleLauncherReopenHandlerTests, WithoutATrayTheLastShownWindowIsBroughtForwardNotHidden) {
    statusIcon = false;
    // The setting is on, so an empty list of calls below cannot be put down to it being off.
    togglesRecord = true;
    const struct {
        bool historyShown;
        bool hides;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.historyShown);
        windowSystem = FakeWindowSystem();
        auto& subtitle = windowSystem.addWindow("实时字幕", true);
        // The history window exists in both cases and only its visibility differs, so a hidden one
        // must not count as a window that lets the subtitle window go.
        windowSystem.addWindow("历史记录", c.historyShown);
        calls.clear();
        EXPECT_FALSE(LumenvaleLauncherReopenHandler::handleReopen(&subtitle, environment()));
        executor.runUntilIdle();
        EXPECT_EQ(subtitle.isVisible(), !c.hides);
        if (c.hides) {
            EXPECT_EQ(calls, std::vector<std::string>{"stop dock.reopen.toggleRecord"});
        } else {
            // A second start while it shows brings it forward; the session is left as it is.
            EXPECT_EQ(subtitle.closeCount, 0);
            EXPECT_EQ(subtitle.orderFrontCount, 1);
            EXPECT_EQ(windowSystem.activationCount, 1);
            EXPECT_TRUE(calls.empty());
        }
    }
}

}  // namespace
}  // namespace lumenvale
