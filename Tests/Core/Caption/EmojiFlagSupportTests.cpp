/*
 * These tests cover the choice between two flags for Traditional Chinese, which depends on whether
 * the Taiwan flag renders as a single glyph. A probe answers that question: an installed one if
 * there is one, otherwise a check that needs no font. The answer is turned into a flag and then
 * kept, both by a decision object and for the whole process. The installed probe is shared state,
 * so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Caption/EmojiFlagSupport.hpp"
#include "Core/Caption/TraditionalChineseFlagDecision.hpp"

namespace lumenvale {
namespace {

class EmojiFlagSupportTests : public ::testing::Test {
protected:
    // An installed probe may hold references to a test's locals, so it must not outlive that test.
    void TearDown() override { EmojiFlagSupport::setGlyphProbe({}); }
};

TEST_F(EmojiFlagSupportTests, FontFreeProbeCountsOneDrawableCluster) {
    struct Case {
        std::string text;
        bool expected;
    };
    // Flags are pairs of regional indicators, so one pair counts as a single cluster and two pairs
    // do not. Empty, broken, unassigned and control text is not drawable.
    const std::vector<Case> cases = {
        {"", false},
        {"a", true},
        {"ab", false},
        {std::string(EmojiFlagSupport::taiwanFlag), true},
        {std::string(EmojiFlagSupport::hongKongFlag), true},
        {"\U0001F1F9\U0001F1FC\U0001F1ED\U0001F1F0", false},  // two flags
        {"e\u0301", true},                                    // letter plus combining accent
        {"\xF0\x9F\x87", false},                              // cut inside a code point
        {"\U000E0080", false},                                // unassigned
        {"\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EmojiFlagSupport::rendersAsSingleEmojiGlyph(c.text), c.expected) << "text: " << c.text;
    }
}

TEST_F(EmojiFlagSupportTests, InstalledProbeAnswersInsteadOfTheFontFreeOne) {
    std::vector<std::string> asked;
    EmojiFlagSupport::setGlyphProbe([&](std::string_view text) {
        asked.emplace_back(text);
        return false;
    });
    // The built-in check accepts "a", so a false here can only come from the installed probe.
    EXPECT_FALSE(EmojiFlagSupport::rendersAsSingleEmojiGlyph("a"));
    EXPECT_EQ(asked, std::vector<std::string>{"a"});
}

TEST_F(EmojiFlagSupportTests, ResolvesTaiwanOnlyWhenItRenders) {
    EXPECT_EQ(EmojiFlagSupport::resolveTraditionalChineseFlag(true), "🇹🇼");
    EXPECT_EQ(EmojiFlagSupport::resolveTraditionalChineseFlag(false), "🇭🇰");
}

TEST_F(EmojiFlagSupportTests, TraditionalChineseFlagIsDecidedOnceByTheProbe) {
    for (const bool taiwanRenders : {false, true}) {
        std::vector<std::string> asked;
        TraditionalChineseFlagDecision decision([&](std::string_view text) {
            asked.emplace_back(text);
            return taiwanRenders;
        });
        const auto first = decision.flag();
        EXPECT_EQ(first, taiwanRenders ? EmojiFlagSupport::taiwanFlag : EmojiFlagSupport::hongKongFlag);
        EXPECT_EQ(decision.flag(), first);
        // Two calls to flag() leave a single question in the list, so the first answer is kept.
        // The Hong Kong flag is the fallback and is never probed itself.
        EXPECT_EQ(asked, std::vector<std::string>{std::string(EmojiFlagSupport::taiwanFlag)});
    }
}

TEST_F(EmojiFlagSupportTests, TheProcessFlagIsOneOfTheTwoAndStays) {
    const auto flag = EmojiFlagSupport::traditionalChineseFlag();
    EXPECT_TRUE(flag == EmojiFlagSupport::taiwanFlag || flag == EmojiFlagSupport::hongKongFlag) << flag;
    // This probe answers so that a fresh decision would pick the other flag. Getting the same one
    // again shows that the process keeps its first choice.
    EmojiFlagSupport::setGlyphProbe([flag](std::string_view) { return flag != EmojiFlagSupport::taiwanFlag; });
    EXPECT_EQ(EmojiFlagSupport::traditionalChineseFlag(), flag);
}

}  // namespace
}  // namespace lumenvale
