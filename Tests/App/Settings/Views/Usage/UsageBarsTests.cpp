/*
 * Checks how the usage bar row turns a list of buckets into bar geometry, labels and pointer
 * reports. The fixture builds one bars widget whose two callbacks append to lists, so a test can
 * compare the exact order of enter, leave and click reports. Most tests give the widget a size and
 * buckets, then read the computed cells back instead of looking at pixels. Buckets are told apart
 * by their label.
 */
#include <gtest/gtest.h>

#include <QEvent>

#include "App/Settings/Views/Usage/UsageBars.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Labels count up from "1", so index 0 is labelled "1". They must stay distinct because focus and
// pin are matched by label.
std::vector<UsageBucket> usageBarsBuckets(std::size_t count, std::int64_t minutes = 0) {
    std::vector<UsageBucket> buckets;
    for (std::size_t index = 0; index < count; ++index) buckets.push_back({std::to_string(index + 1), minutes, 1});
    return buckets;
}

class UsageBarsTests : public ::testing::Test {
protected:
    // Stays above the widget: Qt needs an application object before a widget is built, and members
    // are constructed in this order.
    QApplication& application = testing::qtTestApplication();

    // Both lists come before bars, whose callbacks write to them, so they exist for the widget's
    // whole life.
    std::vector<std::pair<std::string, bool>> hovers;
    std::vector<std::string> pins;
    UsageBars bars{[this](const UsageBucket& bucket, bool inside) { hovers.emplace_back(bucket.label, inside); },
                   [this](const UsageBucket& bucket) { pins.push_back(bucket.label); }};
};

TEST_F(UsageBarsTests, GapAndBarWidthFollowTheBucketCount) {
    struct Case {
        std::size_t count;
        double width;
        double gap;
        double barWidth;
    };
    // The counts sit on both sides of the steps from 8 to 9 and from 20 to 21. A bar gets the row
    // less its gaps, shared out, then held between 5 and a maximum: 12 bars in 244 give (244 - 11
    // * 8) / 12 = 13, while 20 bars in 600 give 22.4, cut to 22.
    const Case cases[] = {
        {0, 600, 14, 42},   {1, 600, 14, 42},  {8, 600, 14, 42}, {9, 600, 8, 22},
        {20, 600, 8, 22},   {21, 600, 4, 8},   {31, 600, 4, 8},  {7, 100, 14, 5},  // room below 5 a bar: still 5
        {31, 100, 4, 5},    {12, 244, 8, 13},
    };
    for (const auto& c : cases) {
        const auto layout = UsageBars::layout(c.count, c.width);
        EXPECT_EQ(layout.gap, c.gap) << c.count << " buckets";
        EXPECT_DOUBLE_EQ(layout.barWidth, c.barWidth) << c.count << " buckets in " << c.width;
    }
    // One bucket takes the whole row, its bar centred in it.
    EXPECT_DOUBLE_EQ(UsageBars::layout(1, 600).cellWidth, 600);
}

TEST_F(UsageBarsTests, FillsScaleToTheLongestBucketWithAnEightPointStub) {
    bars.resize(600, UsageBars::rowHeight);
    bars.setBars({{"a", 0, 0}, {"b", 30, 1}, {"c", 60, 2}, {"d", 1, 1}}, true, std::nullopt, std::nullopt);
    EXPECT_EQ(bars.maxMinutes(), 60);
    const auto cells = bars.cells();
    // The longest bar is 150 high, so 30 of 60 minutes gives 75. One minute would give 2.5 and is
    // lifted to 8, the same height as an empty bucket.
    EXPECT_DOUBLE_EQ(cells[0].fillHeight(), 8);
    EXPECT_DOUBLE_EQ(cells[1].fillHeight(), 75);
    EXPECT_DOUBLE_EQ(cells[2].fillHeight(), 150);
    EXPECT_DOUBLE_EQ(cells[3].fillHeight(), 8);
    EXPECT_EQ(cells[0].valueText(), QStringLiteral("0"));
    EXPECT_EQ(cells[2].valueText(), QStringLiteral("1时"));
    EXPECT_EQ(cells[0].toolTip(), QStringLiteral("a · 0分 · 0 条"));

    // All empty: the divisor is 1 and every bar is a stub.
    bars.setBars(usageBarsBuckets(7), true, std::nullopt, std::nullopt);
    EXPECT_EQ(bars.maxMinutes(), 1);
    for (const auto& cell : bars.cells()) EXPECT_DOUBLE_EQ(cell.fillHeight(), 8);
    bars.setBars({}, true, std::nullopt, std::nullopt);
    EXPECT_EQ(bars.maxMinutes(), 1);
}

TEST_F(UsageBarsTests, InlineValuesOnlyWhenAskedAndAtMostSixteenBars) {
    bars.resize(600, UsageBars::rowHeight);
    bars.setBars(usageBarsBuckets(16, 5), true, std::nullopt, std::nullopt);
    EXPECT_TRUE(bars.cells().front().showsValueLabel);
    // One bucket over the limit drops the labels even though the flag is still true.
    bars.setBars(usageBarsBuckets(17, 5), true, std::nullopt, std::nullopt);
    EXPECT_FALSE(bars.cells().front().showsValueLabel);
    EXPECT_TRUE(bars.cells().front().valueText().isEmpty());
    bars.setBars(usageBarsBuckets(7, 5), false, std::nullopt, std::nullopt);
    EXPECT_FALSE(bars.cells().front().showsValueLabel);
}

TEST_F(UsageBarsTests, FocusAndPinMatchByLabel) {
    bars.resize(600, UsageBars::rowHeight);
    // The last two arguments are labels, not indexes: "2" is the bucket at index 1.
    bars.setBars(usageBarsBuckets(3, 5), true, std::string("2"), std::string("3"));
    const auto cells = bars.cells();
    EXPECT_FALSE(cells[0].isFocused || cells[0].isPinned);
    EXPECT_TRUE(cells[1].isFocused && !cells[1].isPinned);
    EXPECT_TRUE(cells[2].isPinned && !cells[2].isFocused);
}

TEST_F(UsageBarsTests, TheWholeCellReportsEnterLeaveAndClicks) {
    bars.resize(600, UsageBars::rowHeight);
    bars.setBars(usageBarsBuckets(3, 5), true, std::nullopt, std::nullopt);
    const QRectF first = bars.cellRect(0);
    const QRectF second = bars.cellRect(1);
    // Beside and above the bar still counts.
    testing::hover(&bars, QPointF(first.left() + 1, first.top() + 1));
    testing::hover(&bars, QPointF(second.right() - 1, second.top() + 2));
    // The gap between cells belongs to none.
    testing::hover(&bars, QPointF(second.right() + 7, 150));
    // Moving straight from one cell to the next reports the leave before the enter.
    EXPECT_EQ(hovers, (std::vector<std::pair<std::string, bool>>{{"1", true}, {"1", false}, {"2", true}, {"2", false}}));
    // Above the cells (the 20 points over the 200-point cells) is no cell either.
    EXPECT_FALSE(bars.cellAt(QPointF(first.center().x(), 10)));

    // The last move ended in the gap, so a cell is entered again first. Leaving the widget itself
    // must then close that open hover.
    testing::hover(&bars, second.center());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bars, &leave);
    EXPECT_EQ(hovers.back(), (std::pair<std::string, bool>{"2", false}));

    // Two presses on one bar give two reports: the widget does not toggle, which is the job of the
    // panel's togglePinned.
    testing::press(&bars, QPointF(first.left() + 2, first.top() + 3));
    testing::press(&bars, QPointF(first.left() + 2, first.top() + 3));
    EXPECT_EQ(pins, (std::vector<std::string>{"1", "1"}));
}

}  // namespace
}  // namespace lumenvale
