/*
 * Checks the state the usage chart panel keeps between refreshes: a hovered bucket and a pinned
 * one, both held by label. The subtitle and the focused bar follow the hovered bucket, or else the
 * pinned one; with neither, the subtitle names the peak handed in with the content. setContent
 * compares the range and the period label to decide whether that state survives. Hover and pin are
 * driven by direct calls, while stepper clicks are counted through two callbacks.
 */
#include <gtest/gtest.h>

#include "App/Settings/Views/Usage/UsageBars.hpp"
#include "App/Settings/Views/Usage/UsageChartPanel.hpp"
#include "App/Settings/Views/Usage/UsagePanelTitle.hpp"
#include "App/Settings/Views/Usage/UsageRangeStepper.hpp"
#include "App/Settings/Views/Usage/UsageStepperButton.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class UsageChartPanelTests : public ::testing::Test {
protected:
    QApplication& application = testing::qtTestApplication();
    // Runs after the members are built, so a test starts with the week's content and no hover or
    // pin.
    void SetUp() override { panel.setContent(week("最近 7 天")); }

    // The peak is handed in beside the buckets, not worked out by the panel, so changing a
    // bucket's minutes leaves it as it is. The two flags at the end allow stepping back but not
    // forward.
    static UsageChartPanel::Content week(std::string label) {
        return {{{"3月8日", 3, 1}, {"3月9日", 0, 0}, {"今天", 12, 2}}, {"今天", 12, 2}, UsageRange::week,
                std::move(label), true, false};
    }

    // Both counters stay above panel, whose callbacks write to them.
    int previous = 0;
    int next = 0;
    UsageChartPanel panel{[this] { ++previous; }, [this] { ++next; }};
};

TEST_F(UsageChartPanelTests, SubtitleShowsThePeakThenTheHoveredOrPinnedBar) {
    EXPECT_EQ(panel.chartSubtitle(), "峰值 今天 · 12分");
    EXPECT_EQ(panel.title()->subtitle(), QStringLiteral("峰值 今天 · 12分"));

    // A pinned or hovered bar shows its record count, which the peak text leaves out.
    panel.togglePinned({"3月8日", 3, 1});
    EXPECT_EQ(panel.chartSubtitle(), "3月8日 · 3分 · 1 条");
    // Hover beats the pin: the hovered bar is focused, the pinned one keeps only its border.
    panel.hover({"3月9日", 0, 0}, true);
    EXPECT_EQ(panel.chartSubtitle(), "3月9日 · 0分 · 0 条");
    const auto cells = panel.bars()->cells();
    EXPECT_TRUE(cells[0].isPinned && !cells[0].isFocused);
    EXPECT_TRUE(cells[1].isFocused);
    // Leaving all bars gives the subtitle and the focus back to the pin.
    panel.hover({"3月9日", 0, 0}, false);
    EXPECT_EQ(panel.chartSubtitle(), "3月8日 · 3分 · 1 条");
    EXPECT_TRUE(panel.bars()->cells()[0].isFocused);
    // Clicking the pinned bar releases it; clicking another moves it.
    panel.togglePinned({"3月8日", 3, 1});
    EXPECT_FALSE(panel.pinnedBucketID());
    panel.togglePinned({"3月8日", 3, 1});
    panel.togglePinned({"今天", 12, 2});
    EXPECT_EQ(panel.pinnedBucketID(), "今天");
}

TEST_F(UsageChartPanelTests, ALateLeaveKeepsTheBarEnteredSince) {
    panel.hover({"3月8日", 3, 1}, true);
    panel.hover({"今天", 12, 2}, true);
    // This leave names a bar that is no longer the hovered one. Clearing without comparing labels
    // would drop the hover on the bar entered since.
    panel.hover({"3月8日", 3, 1}, false);
    EXPECT_EQ(panel.hoveredBucketID(), "今天");
}

TEST_F(UsageChartPanelTests, ANewRangeOrPeriodClearsHoverAndPinAndTheSameOneKeepsThem) {
    panel.hover({"3月8日", 3, 1}, true);
    panel.togglePinned({"今天", 12, 2});
    // A recomputed snapshot of the same period keeps both.
    auto same = week("最近 7 天");
    // Different minutes do not make a new period, because the bucket values take no part in the
    // comparison.
    same.buckets[0].minutes = 4;
    panel.setContent(same);
    EXPECT_EQ(panel.hoveredBucketID(), "3月8日");
    EXPECT_EQ(panel.pinnedBucketID(), "今天");

    panel.setContent(week("3月1日–3月7日"));
    EXPECT_FALSE(panel.hoveredBucketID());
    EXPECT_FALSE(panel.pinnedBucketID());

    // Pinned again because the new label has just cleared it. The next content keeps that label
    // and changes the range alone, which tests the other half of the comparison.
    panel.togglePinned({"今天", 12, 2});
    auto month = week("3月1日–3月7日");
    month.range = UsageRange::month;
    panel.setContent(month);
    EXPECT_FALSE(panel.pinnedBucketID());
}

TEST_F(UsageChartPanelTests, APinThatNamesNoBucketShowsThePeakAndInlineValuesAreForTheWeekOnly) {
    panel.togglePinned({"3月9日", 0, 0});
    auto recomputed = week("最近 7 天");
    recomputed.buckets.erase(recomputed.buckets.begin() + 1);
    panel.setContent(recomputed);
    // The pinned label outlives its bucket: the ID stays, but activeBucket finds no match, so the
    // subtitle falls back to the peak.
    EXPECT_EQ(panel.pinnedBucketID(), "3月9日");
    EXPECT_FALSE(panel.activeBucket());
    EXPECT_EQ(panel.chartSubtitle(), "峰值 今天 · 12分");
    EXPECT_TRUE(panel.bars()->cells()[0].showsValueLabel);

    panel.setContent({{}, {"-", 0, 0}, UsageRange::all, "全部", false, false});
    EXPECT_EQ(panel.chartSubtitle(), "峰值 - · 0分");
}

TEST_F(UsageChartPanelTests, StepperButtonsFollowCanStepAndCanStepForward) {
    struct Case {
        bool canStep;
        bool canStepForward;
        bool previousEnabled;
        bool nextEnabled;
    };
    // Stepping forward needs both flags: with canStep false and canStepForward true, neither
    // button is enabled.
    for (const Case c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, false, false},
                         Case{false, false, false, false}}) {
        auto content = week("最近 7 天");
        content.canStep = c.canStep;
        content.canStepForward = c.canStepForward;
        panel.setContent(content);
        EXPECT_EQ(panel.stepper()->previousButton()->isEnabled(), c.previousEnabled);
        EXPECT_EQ(panel.stepper()->nextButton()->isEnabled(), c.nextEnabled);
    }
    // The loop ended with both flags off, which would make the previous button ignore its click
    // too.
    panel.setContent(week("最近 7 天"));
    panel.stepper()->previousButton()->click();
    panel.stepper()->nextButton()->click();  // disabled: nothing
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(next, 0);
    // A short label still takes 46 points between the buttons; a long one widens the stepper.
    panel.setContent({{}, {"-", 0, 0}, UsageRange::year, "2025", true, true});
    EXPECT_DOUBLE_EQ(panel.stepper()->labelWidth(), 46);
    EXPECT_EQ(panel.stepper()->sizeHint().width(), 24 * 2 + 6 * 2 + 46);
    // Just a lower bound is checked, as the width of the text depends on the font in use.
    panel.setContent({{}, {"-", 0, 0}, UsageRange::month, "2025年12月至2026年1月的很长标签", true, true});
    EXPECT_GT(panel.stepper()->labelWidth(), 46);
}

}  // namespace
}  // namespace lumenvale
