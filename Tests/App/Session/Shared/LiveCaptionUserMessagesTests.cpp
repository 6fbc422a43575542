/*
 * Checks the fixed texts shown to the user, and the function that recognises a silence warning by
 * its wording. Since the text itself is what gets compared, a reworded warning may no longer be
 * recognised.
 */
#include "App/Session/Shared/LiveCaptionUserMessages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumenvale {
namespace {

TEST(LiveCaptionUserMessagesTests, IsSilentMessageKnowsBothWarnings) {
    struct Case {
        std::string text;
        bool silent;
    };
    const std::vector<Case> cases = {
        {"没有听到系统声音", true},
        {"启动后 3 秒未检测到系统声音，请检查输出设备", true},
        {"正在检测系统声音", false},
        {"", false},
        {"10 分钟未检测到声音，正在自动停止…", false},  // the inactivity stop: "声音", not "系统声音"
        {"没有听到系统声音。", false},               // only the exact title, not a longer line around it
    };
    for (const Case& c : cases) EXPECT_EQ(LiveCaptionUserMessages::isSilentMessage(c.text), c.silent) << c.text;
}

// The Chinese texts double as lookup keys, so without a table each call gives back its key. A
// changed text here is therefore a changed key.
TEST(LiveCaptionUserMessagesTests, TextsAreTheirKeysWithoutATable) {
    EXPECT_EQ(LiveCaptionUserMessages::idleTitle(), "点击开始，或按空格");
    EXPECT_EQ(LiveCaptionUserMessages::idleSubtitle(), "接收系统声音");
    EXPECT_EQ(LiveCaptionUserMessages::checkingTitle(), "正在检测系统声音");
    EXPECT_EQ(LiveCaptionUserMessages::checkingSubtitle(), "请播放一段声音");
    EXPECT_EQ(LiveCaptionUserMessages::silentSubtitleLines(), std::vector<std::string>{"请播放声音，或检查系统音频权限"});
}

}  // namespace
}  // namespace lumenvale
