/*
 * Lays out two control rows in one column and compares their frames, to show that a shared value
 * width lines up their text, slots and controls whatever the control's own width or the presence
 * of a description. Frames are taken in the column's coordinates so that the rows can be compared
 * directly.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "App/Settings/Views/Controls/SControlRow.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "Tests/App/Settings/Views/SettingsFormTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using testing::fixedControl;
using testing::frameIn;

class SControlRowTests : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }
};

TEST_F(SControlRowTests, RowsWithOneValueWidthAlignTheirSlotsAndControls) {
    QWidget column;
    auto* stack = new QVBoxLayout(&column);
    // Without margins or spacing the column's edges are the rows' edges, so each inset measured
    // below belongs to the row itself.
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* first = new SControlRow(QStringLiteral("句子最短时长"), QStringLiteral("更短的句子会与下一句合并。"), 140,
                                  fixedControl(120, 22));
    auto* second = new SControlRow(QStringLiteral("冻结延迟"), std::nullopt, 140, fixedControl(48, 22));
    stack->addWidget(first);
    stack->addWidget(second);
    testing::layOutAtWidth(column, 520);

    const QRect firstSlot = frameIn(first->slot(), &column);
    const QRect secondSlot = frameIn(second->slot(), &column);
    EXPECT_EQ(firstSlot.width(), 140);
    EXPECT_EQ(firstSlot.left(), secondSlot.left());
    EXPECT_EQ(firstSlot.right(), secondSlot.right());
    // 503 is the last pixel before the 16 px margin of the 520 px column, so the 140 px slot
    // starts at 364.
    EXPECT_EQ(firstSlot.right(), 520 - 16 - 1);
    EXPECT_EQ(frameIn(first->trailing(), &column).right(), frameIn(second->trailing(), &column).right());
    // The narrower control leaves the slot's left part empty.
    EXPECT_EQ(frameIn(second->trailing(), &column).left(), secondSlot.right() + 1 - 48);
    // The text columns end 16 px before the slot, in both rows.
    EXPECT_EQ(firstSlot.left() - frameIn(first->text(), &column).right() - 1, 16);
    EXPECT_EQ(frameIn(first->text(), &column).right(), frameIn(second->text(), &column).right());
    EXPECT_EQ(second->height(), 50);
}

}  // namespace
}  // namespace lumenvale
