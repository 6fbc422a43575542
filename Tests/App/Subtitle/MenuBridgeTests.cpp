/*
 * Runs the bridge's menu and toolbar commands against fakes and checks what reaches the clipboard,
 * settings, windows and toast notifications. The fixture loads the settings, adds two fake windows
 * and records toast payloads; each test then builds its bridge with make(). The bridge gets
 * captions and the key window title through callbacks, so a test can change segments or keyWindow
 * even after the bridge exists. Writes and toasts are kept in order of arrival, so their expected
 * lists also fix the order of the commands.
 */
#include <gtest/gtest.h>

#include "App/Session/AppNotificationNames.hpp"
#include "App/Subtitle/MenuBridge.hpp"
#include "Tests/App/Desktop/FakeClipboard.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

CaptionSegment menuBridgeSegment(std::string source, std::optional<std::string> translation = std::nullopt) {
    CaptionSegment segment;
    segment.sourceText = std::move(source);
    segment.translatedText = std::move(translation);
    return segment;
}

class MenuBridgeTest : public AppSettingsFixture {
protected:
    MenuBridgeTest() {
        load();
        subtitleWindow = &windowSystem.addWindow("实时字幕", true);
        historyWindow = &windowSystem.addWindow("历史记录", false);
        // The cast throws std::bad_any_cast unless the payload holds exactly a std::string, so a
        // toast posted as a string literal would not pass.
        toastSubscription = notifications.addObserver(std::string(showHudToast), [this](const std::any& payload) {
            toasts.push_back(std::any_cast<std::string>(payload));
        });
    }

    // The callbacks capture the fixture and read its members at each call, so the bridge must not
    // outlive the test.
    MenuBridge make() {
        return MenuBridge({
            .settings = *settings,
            .clipboard = clipboard,
            .notifications = notifications,
            .presenter = presenter,
            .visibleSegments = [this] { return segments; },
            .clearLive = [this] { ++clears; },
            .keyWindowTitle = [this] { return keyWindow; },
        });
    }

    NotificationCenter notifications;
    testing::FakeClipboard clipboard;
    LumenvaleWindowPresenter presenter{{windowSystem, [] { return true; }, {}}};
    FakeWindowSystem::FakeWindow* subtitleWindow = nullptr;
    FakeWindowSystem::FakeWindow* historyWindow = nullptr;
    std::vector<CaptionSegment> segments;
    // Matches the title of the subtitle window added above, so the formatted copy works unless a
    // test changes it.
    std::optional<std::string> keyWindow = "实时字幕";
    int clears = 0;
    std::vector<std::string> toasts;
    // Declared last and so destroyed first, before the toasts its callback fills and the
    // notification center it came from.
    Subscription toastSubscription;
};

TEST_F(MenuBridgeTest, CopiesTheVisibleCaptionsInThreeFormsWithTheirToasts) {
    segments = {menuBridgeSegment("A", "X"), menuBridgeSegment(" B ")};
    MenuBridge bridge = make();
    bridge.copyBilingualSubtitles();
    bridge.copyAllSubtitles();
    bridge.copyTranslation();
    bridge.copyFormattedBilingualSubtitles();
    // " B " is trimmed and has no translation, so it stands alone after the blank line that parts
    // captions; the translation copy skips it and gives only "X".
    EXPECT_EQ(clipboard.writes, (std::vector<std::string>{"A\nX\n\nB", "A\nB", "X", "A\nX\n\nB"}));
    EXPECT_EQ(toasts,
              (std::vector<std::string>{"doc.on.doc.fill", "doc.text.fill", "doc.on.doc.fill", "doc.on.doc.fill"}));
}

TEST_F(MenuBridgeTest, WithoutCaptionsTheMenuCopiesTheEmptyMarkAndTheToolbarAnEmptyString) {
    MenuBridge bridge = make();
    bridge.copyFormattedBilingualSubtitles();
    bridge.copyBilingualSubtitles();
    bridge.copyAllSubtitles();
    EXPECT_EQ(clipboard.writes, (std::vector<std::string>{"空", "", ""}));
}

TEST_F(MenuBridgeTest, TheMenuCopyDoesNothingWhileAnotherWindowOrNoWindowIsKey) {
    segments = {menuBridgeSegment("A", "X")};
    MenuBridge bridge = make();
    // One bridge serves both rounds, which works because the key title is asked for anew at each
    // copy.
    for (const std::optional<std::string>& key :
         {std::optional<std::string>("历史记录"), std::optional<std::string>()}) {
        keyWindow = key;
        bridge.copyFormattedBilingualSubtitles();
    }
    EXPECT_TRUE(clipboard.writes.empty());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(MenuBridgeTest, SwappingTwiceRestoresTheOrderAndToastsTwice) {
    MenuBridge bridge = make();
    const bool before = settings->swapCaptionOrder.get();
    bridge.toggleCaptionOrder();
    EXPECT_NE(settings->swapCaptionOrder.get(), before);
    bridge.toggleCaptionOrder();
    EXPECT_EQ(settings->swapCaptionOrder.get(), before);
    EXPECT_EQ(toasts, (std::vector<std::string>{"arrow.up.arrow.down", "arrow.up.arrow.down"}));
}

TEST_F(MenuBridgeTest, SettingsTogglesRunTheirEffectsWithoutToasts) {
    MenuBridge bridge = make();
    const bool keepOnTop = settings->keepOnTop.get();
    bridge.toggleKeepOnTop();
    EXPECT_EQ(settings->keepOnTop.get(), !keepOnTop);
    // The level follows the new value: a window that was kept on top drops to normal, otherwise it
    // floats.
    EXPECT_EQ(subtitleWindow->level, keepOnTop ? WindowSystem::Level::normal : WindowSystem::Level::floating);
    bridge.toggleCompactToolbar();
    EXPECT_TRUE(settings->compactToolbar.get());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(MenuBridgeTest, TheLayoutStepsOnlyWithTheOnDeviceBackEnd) {
    MenuBridge bridge = make();
    settings->subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    bridge.cycleSubtitleLayoutMode();
    EXPECT_EQ(settings->subtitleLayoutMode.get(), SubtitleLayoutMode::bilingualCompare);
    // The first step left the mode at bilingualCompare, so lyrics is set again before trying the
    // other back end.
    settings->translationBackend = "关闭";
    settings->subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    bridge.toggleSubtitleLyricsLayout();
    EXPECT_EQ(settings->subtitleLayoutMode.get(), settings->effectiveSubtitleLayoutMode(false));
}

TEST_F(MenuBridgeTest, ClearingClearsTheSessionThenToasts) {
    MenuBridge bridge = make();
    bridge.clearSubtitles();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(toasts, (std::vector<std::string>{"eraser.fill"}));
}

TEST_F(MenuBridgeTest, WindowCommandsShowAndToggleThroughThePresenter) {
    MenuBridge bridge = make();
    // The toggle hides the window only because openHistory has just shown it, so the order
    // matters.
    bridge.openHistory();
    EXPECT_TRUE(historyWindow->isVisible());
    bridge.toggleHistory();
    EXPECT_FALSE(historyWindow->isVisible());
}

}  // namespace
}  // namespace lumenvale
