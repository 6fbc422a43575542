/*
 * Checks the usage range control's geometry and its clicks by asking the widget itself for segment
 * rectangles and probing points around them. Hit testing is checked directly through segmentAt,
 * then through simulated presses and releases whose results reach a callback. That callback
 * appends to a vector in the fixture, so a test can tell a repeated choice from a single one.
 */
#include <gtest/gtest.h>

#include "App/Settings/Views/Usage/UsageRangeControl.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class UsageRangeControlTests : public ::testing::Test {
protected:
    QApplication& application = testing::qtTestApplication();

    // Declared before the control, whose callback captures this fixture and writes here, so the
    // vector outlives the control.
    std::vector<UsageRange> chosen;
    UsageRangeControl control{UsageRange::week, [this](UsageRange range) { chosen.push_back(range); }};
};

TEST_F(UsageRangeControlTests, SegmentsAre48By30AndAnswerIn60By38) {
    // The track: four 48 × 30 segments 4 apart, inset 4; the widget reaches 2 beyond it each side.
    EXPECT_EQ(control.size(), QSize(212 + 4, 38));
    const QRectF week = control.segmentRect(0);
    const QRectF month = control.segmentRect(1);
    EXPECT_EQ(week, QRectF(6, 4, 48, 30));
    EXPECT_EQ(month.left() - week.right(), 4);

    // Neighbouring answer areas overlap: week is drawn from x 6 to 54 and answers up to 60, while
    // month is drawn from 58. So x 59 lies in both and goes to month, and in the gap the midpoint
    // at 56 divides them.
    struct Case {
        QPointF at;
        std::optional<UsageRange> range;
    };
    const Case cases[] = {
        {week.center(), UsageRange::week},
        {QPointF(week.left() - 6 + 0.5, week.center().y()), UsageRange::week},  // 6 beside the outer segment
        {QPointF(week.center().x(), week.top() - 4 + 0.5), UsageRange::week},   // 4 above
        {QPointF(week.center().x(), week.bottom() + 3.5), UsageRange::week},    // 4 below
        {QPointF(week.right() + 1, week.center().y()), UsageRange::week},       // in the gap, nearer week
        {QPointF(month.left() - 1, week.center().y()), UsageRange::month},      // in the gap, nearer month
        {QPointF(month.left() + 1, week.center().y()), UsageRange::month},      // its own pill wins the overlap
        {QPointF(week.right() - 1, week.center().y()), UsageRange::week},
        {QPointF(control.segmentRect(3).right() + 5.5, 19), UsageRange::all},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(control.segmentAt(c.at), c.range) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(UsageRangeControlTests, AClickBesideASegmentChoosesItAndTheSelectedOneWritesAgain) {
    const QRectF year = control.segmentRect(2);
    // The year segment ends at x 158 and the next begins at 162, so 159 is in the gap but nearer
    // to year.
    testing::press(&control, QPointF(year.right() + 1, year.center().y()));
    testing::release(&control, QPointF(year.right() + 1, year.center().y()));
    EXPECT_EQ(control.range(), UsageRange::year);
    testing::release(&control, year.center());
    EXPECT_EQ(chosen, (std::vector<UsageRange>{UsageRange::year, UsageRange::year}));
}

}  // namespace
}  // namespace lumenvale
