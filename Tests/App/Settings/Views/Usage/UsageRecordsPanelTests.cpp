/*
 * Drives the usage records panel through setContent and revealNextPage and reads back its count
 * pill, empty text, rows, dividers and paging marker. The marker exists only while records remain
 * unshown, so the tests use it both as a check and as the loop condition for paging. What was
 * revealed survives a new list only if the range, the period text and the record count all stay
 * the same.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "App/Settings/Views/Usage/UsageCountPill.hpp"
#include "App/Settings/Views/Usage/UsagePanelTitle.hpp"
#include "App/Settings/Views/Usage/UsageRecordRow.hpp"
#include "App/Settings/Views/Usage/UsageRecordsPanel.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Builds the given number of records, each starting an hour before the previous one. Titles count
// from 1 while minutes count from 0, so the record at index 40 is "记录 41". Ids are random, so two
// calls with the same count give different ids.
std::vector<UsageStatsRecord> usageRecordsPanelRecords(int count) {
    std::vector<UsageStatsRecord> records;
    for (int index = 0; index < count; ++index) {
        UsageStatsRecord record;
        record.id = Uuid::random();
        record.startedAt = 1741572000 - index * 3600.0;
        record.start = "09:00";
        record.title = "记录 " + std::to_string(index + 1);
        record.minutes = index;
        record.source = "系统声音";
        records.push_back(std::move(record));
    }
    return records;
}

class UsageRecordsPanelTests : public ::testing::Test {
protected:
    QApplication& application = testing::qtTestApplication();

    // The date callback ignores its argument and returns a fixed text, which keeps the rows
    // independent of time zone and locale.
    UsageRecordsPanel panel{40, [](double) { return QStringLiteral("3月10日"); }};
};

TEST_F(UsageRecordsPanelTests, NoRecordsShowTheEmptyTextAndAZeroPill) {
    panel.setContent(UsageRange::week, "最近 7 天", {});
    EXPECT_EQ(panel.pill()->text(), QStringLiteral("0 条"));
    EXPECT_FALSE(panel.emptyText()->isHidden());
    EXPECT_EQ(panel.shownRowCount(), 0);
    EXPECT_EQ(panel.pagingMarker(), nullptr);
    EXPECT_EQ(panel.title()->subtitle(), QStringLiteral("最近 7 天 · 来自本地历史录音"));
    // The period text passed in is "全部", yet the subtitle expected for this range is "全部时间".
    panel.setContent(UsageRange::all, "全部", {});
    EXPECT_EQ(panel.title()->subtitle(), QStringLiteral("全部时间 · 来自本地历史录音"));
}

TEST_F(UsageRecordsPanelTests, FortyOneRecordsShowFortyThenFortyOne) {
    panel.setContent(UsageRange::month, "2025年3月", usageRecordsPanelRecords(41));
    EXPECT_TRUE(panel.emptyText()->isHidden());
    EXPECT_EQ(panel.pill()->text(), QStringLiteral("41 条"));
    EXPECT_EQ(panel.shownRowCount(), 40);
    ASSERT_NE(panel.pagingMarker(), nullptr);
    EXPECT_EQ(panel.pagingMarker()->height(), 1);
    // A divider stands between shown rows, not after the last one. With 40 of 41 shown the last
    // index is 39; once the next page is revealed index 39 gains a divider and 40 is the last.
    EXPECT_TRUE(panel.hasDividerAfter(38));
    EXPECT_FALSE(panel.hasDividerAfter(39));
    panel.revealNextPage();
    EXPECT_EQ(panel.visibleLimit(), 41);
    EXPECT_EQ(panel.shownRowCount(), 41);
    EXPECT_EQ(panel.pagingMarker(), nullptr);
    EXPECT_TRUE(panel.hasDividerAfter(39));
    EXPECT_FALSE(panel.hasDividerAfter(40));
    EXPECT_EQ(panel.rows().back()->record().title, "记录 41");
}

TEST_F(UsageRecordsPanelTests, PagesOfFortyUpToAllAndBackToOnePageOnAnotherList) {
    panel.setContent(UsageRange::year, "2025年", usageRecordsPanelRecords(95));
    std::vector<int> limits{panel.visibleLimit()};
    // Ends only once the panel drops its marker. The limit grows by 40 and is capped at the record
    // count: 40, 80, then 95 instead of 120.
    while (panel.pagingMarker() != nullptr) {
        panel.revealNextPage();
        limits.push_back(panel.visibleLimit());
    }
    EXPECT_EQ(limits, (std::vector<int>{40, 80, 95}));

    // A recomputed list of the same period and size keeps what was revealed.
    panel.setContent(UsageRange::year, "2025年", usageRecordsPanelRecords(95));
    EXPECT_EQ(panel.visibleLimit(), 95);
    // Another period, another range or another number of records: one page again.
    panel.setContent(UsageRange::year, "2024年", usageRecordsPanelRecords(95));
    EXPECT_EQ(panel.visibleLimit(), 40);
    // Revealing a page first lifts the limit to 80, so that a return to 40 can be told from a
    // limit that did not move. Each setContent below then changes a single thing: first the count,
    // then the range.
    panel.revealNextPage();
    panel.setContent(UsageRange::year, "2024年", usageRecordsPanelRecords(94));
    EXPECT_EQ(panel.visibleLimit(), 40);
    panel.revealNextPage();
    panel.setContent(UsageRange::month, "2024年", usageRecordsPanelRecords(94));
    EXPECT_EQ(panel.visibleLimit(), 40);
    EXPECT_EQ(panel.shownRowCount(), 40);
}

TEST_F(UsageRecordsPanelTests, FortyOrFewerShowAllWithoutAMarker) {
    // Exactly one full page is the boundary case: nothing is left to reveal, so there is no
    // marker, and row 39 is the last and has no divider.
    panel.setContent(UsageRange::week, "最近 7 天", usageRecordsPanelRecords(40));
    EXPECT_EQ(panel.shownRowCount(), 40);
    EXPECT_EQ(panel.pagingMarker(), nullptr);
    EXPECT_FALSE(panel.hasDividerAfter(39));
}

}  // namespace
}  // namespace lumenvale
