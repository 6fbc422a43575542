/*
 * Checks the table that ties each performance counter to the key it is reported under. Merging
 * walks through all the counters and writes them into a map of statistics, and the tests use the
 * same table to set and read the members generically. A counter added to the table changes the
 * totals of 35 and 36 expected here, and may shift the positions checked.
 */
#include "App/Session/Diagnostics/LiveCaptionPerfCounters.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lumenvale {
namespace {

TEST(LiveCaptionPerfCountersTests, MergeWritesEveryFieldUnderItsKeyReplacingWhatIsThere) {
    LiveCaptionPerfCounters counters;
    counters.coreIngestMaxMS = 12.5;
    counters.asrEventCount = 3;
    counters.audioInactivityAutoStops = 1;
    std::map<std::string, double> stats{{"coreIngestMaxMS", 99}, {"pipelineFrames", 7}};
    counters.merge(stats);
    EXPECT_EQ(stats.at("coreIngestMaxMS"), 12.5);
    EXPECT_EQ(stats.at("mainASREventCount"), 3);
    EXPECT_EQ(stats.at("audioInactivityAutoStops"), 1);
    EXPECT_EQ(stats.at("pipelineFrames"), 7);  // the pipeline's own statistics stay
    // The 35 counters plus "pipelineFrames" make 36; "coreIngestMaxMS" was there before and is
    // replaced, not added.
    EXPECT_EQ(stats.size(), 36u);
}

TEST(LiveCaptionPerfCountersTests, FieldsAreDistinctAndInTableOrder) {
    const auto& fields = LiveCaptionPerfCounters::fields();
    std::set<std::string_view> keys;
    for (const auto& field : fields) keys.insert(field.key);
    // Two fields with the same key would collapse in the set and give fewer than 35.
    EXPECT_EQ(keys.size(), 35u);
    // Each field reports its own member: setting one shows under its key alone.
    for (const auto& field : fields) {
        LiveCaptionPerfCounters counters;
        // `value` is a pointer to a member, so this sets the one counter the field names. Two
        // fields pointing at the same member would both report 1 and fail below.
        counters.*field.value = 1;
        std::map<std::string, double> stats;
        counters.merge(stats);
        for (const auto& [key, value] : stats) EXPECT_EQ(value, key == field.key ? 1 : 0) << field.key << " " << key;
    }
    // Spot checks at the front, at positions 10 and 21 and at the end catch a reordered table.
    EXPECT_EQ(fields.front().key, "mainASREventCount");
    EXPECT_EQ(fields[10].key, "coreChangeObjectWillChangeSends");
    EXPECT_EQ(fields[21].key, "captionFrameLatestSourceTailCount");
    EXPECT_EQ(fields.back().key, "audioInactivityAutoStops");
}

TEST(LiveCaptionPerfCountersTests, ResetReportsThirtyFiveZeros) {
    LiveCaptionPerfCounters counters;
    // Every counter gets a value other than zero first, so one that `reset()` leaves out shows up
    // as 4.
    for (const auto& field : LiveCaptionPerfCounters::fields()) counters.*field.value = 4;
    counters.reset();
    std::map<std::string, double> stats;
    counters.merge(stats);
    // The size is asserted first because the loop below would pass on an empty map.
    ASSERT_EQ(stats.size(), 35u);
    for (const auto& [key, value] : stats) EXPECT_EQ(value, 0) << key;
}

}  // namespace
}  // namespace lumenvale
