/*
 * Checks the texts and conversions that stand between the subtitle settings and their controls:
 * layout mode wording, number texts, slider values, colours and font sizes. The functions take
 * plain values and can be tested without a pane; the colour binding works through a getter and a
 * setter given by the caller.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "App/Settings/Subtitle/SubtitleLayoutModeTexts.hpp"
#include "App/Settings/Subtitle/SubtitlePaneValues.hpp"

namespace lumenvale {
namespace {

namespace values = SubtitlePaneValues;

TEST(SubtitleLayoutModeTextsTests, EachModeHasItsOwnTexts) {
    struct Case {
        SubtitleLayoutMode mode;
        const char* title;
        const char* detail;
        const char* swapLine;
    };
    const Case cases[] = {
        {SubtitleLayoutMode::lyrics, "分区", "上下双区", "关闭时原文区在上；开启后译文区在上。"},
        {SubtitleLayoutMode::bilingualCompare, "双语对照", "逐句成组", "关闭时原文在上；开启后译文在上。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsShortTitle(c.mode), c.title);
        EXPECT_EQ(settingsShortDetail(c.mode), c.detail);
        EXPECT_EQ(swapCaptionOrderSubtitle(c.mode), c.swapLine);
    }
    EXPECT_EQ(settingsSubtitle(SubtitleLayoutMode::lyrics), "原文和译文上下分区，适合稳定阅读。");
    EXPECT_EQ(settingsSubtitle(SubtitleLayoutMode::bilingualCompare), "每句原文和译文成组显示，适合会议复盘和学习。");
}

TEST(SubtitlePaneValuesTests, ValueTextsIgnoreTheProcessLocale) {
    // A decimal comma locale, where printf would write "0,30".
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(values::integerText(100, "px"), "100px");
    EXPECT_EQ(values::integerText(-5, "%"), "-5%");
    EXPECT_EQ(values::integerText(150, "ms"), "150ms");
    struct Case {
        double seconds;
        const char* text;
    };
    // 0.15000000000000002 is the kind of value that slider arithmetic leaves behind; two fixed
    // decimals hide the error.
    for (const Case& c : {Case{0.3, "0.30s"}, Case{1.2, "1.20s"}, Case{0.15000000000000002, "0.15s"},
                          Case{0.1, "0.10s"}, Case{0, "0.00s"}}) {
        EXPECT_EQ(values::secondsText(c.seconds), c.text) << c.seconds;
    }
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(SubtitlePaneValuesTests, SliderValuesDropTheFraction) {
    struct Case {
        double slider;
        std::int64_t integer;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The fraction is cut towards zero, so −3.5 gives −3 and −0.7 gives 0. NaN becomes 0 and
    // values outside the 64-bit range stop at its ends, because a plain cast of either is
    // undefined behaviour in C++.
    const Case cases[] = {
        {100.0, 100},
        {20.9, 20},
        {-0.7, 0},
        {0.0, 0},
        {1.0, 1},
        {60.99, 60},
        {61.0, 61},
        {-3.5, -3},
        {std::nan(""), 0},
        {inf, std::numeric_limits<std::int64_t>::max()},
        {-inf, std::numeric_limits<std::int64_t>::min()},
        {1e300, std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(values::integerFromSlider(c.slider), c.integer) << c.slider;
}

TEST(SubtitlePaneValuesTests, ColoursShowTheLowest24BitsAndStorePlainHex) {
    // The top byte is set on purpose: reading must ignore it, and writing the same colour back
    // must drop it.
    std::uint32_t stored = 0xFF123456;
    const ColorBinding binding = values::colorBinding([&] { return stored; }, [&](std::uint32_t hex) { stored = hex; });
    const SrgbColor shown = binding.get();
    EXPECT_DOUBLE_EQ(shown.red, 0x12 / 255.0);
    EXPECT_DOUBLE_EQ(shown.green, 0x34 / 255.0);
    EXPECT_DOUBLE_EQ(shown.blue, 0x56 / 255.0);
    binding.set(shown);
    EXPECT_EQ(stored, 0x123456u);
    // 0.5 × 255 = 127.5 rounds up to 128, which is 0x80.
    binding.set({.red = 1, .green = 0.5, .blue = 0});
    EXPECT_EQ(stored, 0xFF8000u);
}

TEST(SubtitlePaneValuesTests, OnlyTheSixteenSizesHaveAMenuItem) {
    // Indices run from 0 for size 12 to 15 for size 96. A size between two items, such as 22,
    // gives no index instead of the nearest one.
    EXPECT_EQ(values::fontSizeIndex(12), 0u);
    EXPECT_EQ(values::fontSizeIndex(24), 5u);
    EXPECT_EQ(values::fontSizeIndex(96), 15u);
    for (const std::int64_t missing : {22, 0, -12, 100}) EXPECT_FALSE(values::fontSizeIndex(missing)) << missing;
}

}  // namespace
}  // namespace lumenvale
