/*
 * Drives the event log with callbacks that record into two vectors, one for the file log and one
 * for the runtime record, and compares what reaches each. The third callback reads a local flag by
 * reference, so changing the flag between calls changes what the same log does.
 */
#include "App/History/Shared/HistoryEventLog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumenvale {
namespace {

struct Written {
    std::string name;
    nlohmann::json fields;
    bool important;
};

TEST(HistoryEventLogTests, WritesEachEventToTheFileLogWithItsPrefixAndToTheRuntimeRecordWithout) {
    std::vector<Written> file, runtime;
    bool playback = false;
    const HistoryEventLog log({
        [&](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
            file.push_back({std::string(name), fields, important});
        },
        [&](std::string_view name, const nlohmann::json& fields) { runtime.push_back({std::string(name), fields, false}); },
        [&] { return playback; },
    });
    log.event("sidebar.toggle", {{"collapsed", true}});
    log.playbackEvent("seek", {{"time", 1.5}});
    playback = true;
    log.playbackEvent("seek", {{"time", 1.5}});

    // Three calls leave two records in each vector: of the two equal seeks, made on either side of
    // the flag's change, one is not written.
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0].name, "history.sidebar.toggle");
    EXPECT_FALSE(file[0].important);
    EXPECT_EQ(file[0].fields, (nlohmann::json{{"collapsed", true}, {"historyEventVersion", 1}}));
    EXPECT_EQ(file[1].name, "history.playback.seek");
    EXPECT_TRUE(file[1].important);
    EXPECT_EQ(file[1].fields["historyPlaybackDiagnosticsVersion"], 1);
    EXPECT_EQ(file[1].fields["historyEventVersion"], 1);
    ASSERT_EQ(runtime.size(), 2u);
    EXPECT_EQ(runtime[0].name, "sidebar.toggle");
    // Both outputs get the same fields, version included; only the name differs.
    EXPECT_EQ(runtime[0].fields, file[0].fields);
    EXPECT_EQ(runtime[1].name, "playback.seek");
}

TEST(HistoryEventLogTests, ElapsedTimesAreSecondsRoundedToTheMillisecond) {
    EXPECT_EQ(HistoryEventLog::elapsedMS(0.004), 0.004);
    // The result stays in seconds despite the method's name: 0.1634 becomes 0.163, not 163.
    EXPECT_EQ(HistoryEventLog::elapsedMS(0.1634), 0.163);
    EXPECT_EQ(HistoryEventLog::elapsedMS(0), 0);
}

}  // namespace
}  // namespace lumenvale
