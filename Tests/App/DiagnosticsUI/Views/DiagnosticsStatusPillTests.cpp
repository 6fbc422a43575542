/*
 * Checks the colours and size of the diagnostics status pill: the static colour lookup is compared
 * over enabled flag and optional tone, then real pills are built and measured.
 */
#include <gtest/gtest.h>

#include "App/DiagnosticsUI/Views/DiagnosticsStatusPill.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using Tone = DiagnosticsStatusPill::Tone;

class DiagnosticsStatusPillTests : public ::testing::Test {
protected:
    // Runs before each test, because Qt widgets can't be constructed without an application
    // object.
    void SetUp() override { testing::qtTestApplication(); }
};

TEST_F(DiagnosticsStatusPillTests, WithoutAToneEnabledLooksLikePassAndDisabledLikeNeutral) {
    EXPECT_EQ(DiagnosticsStatusPill::colors(true, std::nullopt), DiagnosticsStatusPill::colors(true, Tone::pass));
    EXPECT_EQ(DiagnosticsStatusPill::colors(false, std::nullopt), DiagnosticsStatusPill::colors(true, Tone::neutral));
    // A tone wins over the enabled flag.
    EXPECT_EQ(DiagnosticsStatusPill::colors(false, Tone::pass), DiagnosticsStatusPill::colors(true, Tone::pass));
}

TEST_F(DiagnosticsStatusPillTests, EachToneTintsItsDotTextFillAndBorder) {
    struct Case {
        Tone tone;
        QColor base;
    };
    for (const Case& c : {Case{Tone::pass, Theme::success()}, Case{Tone::warning, Theme::warning()},
                          Case{Tone::failure, Theme::danger()}}) {
        const auto colors = DiagnosticsStatusPill::colors(true, c.tone);
        EXPECT_EQ(colors.dot, c.base);
        EXPECT_EQ(colors.text, c.base);
        // rgb() leaves out the alpha, so the hue is compared here and the opacity separately
        // below.
        EXPECT_EQ(colors.fill.rgb(), c.base.rgb());
        // The tolerance covers rounding to 8-bit alpha: 0.1 * 255 = 25.5, and 26 / 255 is about
        // 0.10196, off by just under 0.002.
        EXPECT_NEAR(colors.fill.alphaF(), 0.1, 0.002);
        EXPECT_NEAR(colors.border.alphaF(), 0.18, 0.002);
    }
    const auto neutral = DiagnosticsStatusPill::colors(true, Tone::neutral);
    EXPECT_EQ(neutral.dot, Theme::txQuat());
    EXPECT_EQ(neutral.text, Theme::txSecondary());
    EXPECT_EQ(neutral.fill.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(neutral.fill.alphaF(), 0.035, 0.002);
    EXPECT_EQ(neutral.border, Theme::lineSoft());
}

TEST_F(DiagnosticsStatusPillTests, ALongTextWidensThePillAtTwentyEightPixels) {
    DiagnosticsStatusPill shortPill(QStringLiteral("关闭"), false, std::nullopt);
    DiagnosticsStatusPill longPill(QStringLiteral("核心记录中 · 已保存 perf.csv"), true, std::nullopt);
    // The pills are never shown or put in a layout, so construction alone must give them their
    // size.
    EXPECT_EQ(shortPill.height(), 28);
    EXPECT_EQ(longPill.height(), 28);
    // The fixed parts add up to 31, so the two-character text must take at least 20 more, 51 in
    // all.
    EXPECT_GT(longPill.width(), shortPill.width() + 60);
    // Padding, dot and gap around the text: 9 + 8 + 5 + text + 9.
    EXPECT_GE(shortPill.width(), 31 + 20);
}

}  // namespace
}  // namespace lumenvale
