/*
 * Checks how history rows are split into groups by local day, using two moments two minutes apart
 * on either side of midnight in Shanghai. Each test sets TZ first, since the same moments fall on
 * different days or on one depending on the zone.
 */
#include "App/History/HistoryDateGroup.hpp"

#include <gtest/gtest.h>

#include "App/Recordings/HistoryDateFormatter.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"

namespace lumenvale {
namespace {

constexpr double march7At2359 = 1741363140;  // 2025-03-07 23:59 in Shanghai
constexpr double march8At0001 = 1741363260;  // 2025-03-08 00:01 in Shanghai

HistoryItem at(int n, double startedAt) {
    HistoryItem item;
    item.id = HistoryTestEnvironment::uuid(n);
    item.startedAt = startedAt;
    return item;
}

std::vector<std::string> titles(const std::vector<HistoryDateGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& group : groups) out.push_back(group.title);
    return out;
}

TEST(HistoryDateGroupTests, GroupsRunsOfOneLocalDayNewestFirst) {
    ScopedEnvironment zone("TZ", "Asia/Shanghai");
    const auto groups = makeDateGroups({at(1, march8At0001), at(2, march7At2359), at(3, march7At2359 - 3600)});
    EXPECT_EQ(titles(groups), (std::vector<std::string>{"3月8日", "3月7日"}));
    // A group holds indices into the list passed in, not the rows themselves, so they are only
    // valid for that list in that order.
    EXPECT_EQ(groups[0].items, (std::vector<std::size_t>{0}));
    EXPECT_EQ(groups[1].items, (std::vector<std::size_t>{1, 2}));
    // day is the local midnight: 00:01 less 60 seconds, and for the older group a further 86400.
    EXPECT_EQ(groups[0].day, march8At0001 - 60);
    EXPECT_EQ(groups[1].day, march8At0001 - 60 - 86400);

    // Only the last group is compared.
    EXPECT_EQ(titles(makeDateGroups({at(1, march8At0001), at(2, march7At2359), at(3, march8At0001 + 5)})),
              (std::vector<std::string>{"3月8日", "3月7日", "3月8日"}));
    EXPECT_TRUE(makeDateGroups({}).empty());
}

// In UTC the moments are 16:01 and 15:59 on 7 March, so both rows share a group.
TEST(HistoryDateGroupTests, TheDayFollowsTheComputersZone) {
    ScopedEnvironment zone("TZ", "UTC");
    EXPECT_EQ(titles(makeDateGroups({at(1, march8At0001), at(2, march7At2359)})),
              (std::vector<std::string>{"3月7日"}));
    EXPECT_EQ(historyGroupTitle(march8At0001), "3月7日");
}

}  // namespace
}  // namespace lumenvale
