/*
 * Checks how a session's diagnostics run follows the diagnostics level, and what is written into
 * that run. A run is known by its directory; a level change can leave it alone, open one, close it
 * or replace it, depending on the old and new level and on whether the session is listening.
 * Records are read back from the run's log file, which the tests close first.
 */
#include <gtest/gtest.h>

#include "App/Session/LiveTranscriptStore.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

using Access = LiveTranscriptStoreTestAccess;
using Level = DiagnosticsLevel;

class LiveTranscriptStoreDiagnosticsTests : public LiveTranscriptStoreFixture {
protected:
    enum class Run { none, core, full };

    // Asks for the directory first, since without one no run is open. An open run counts as core
    // unless full diagnostics are running.
    Run runKind() {
        auto& recorder = Access::recorder(*store);
        if (!recorder.runDir()) return Run::none;
        return recorder.isFullDiagnosticsRunning() ? Run::full : Run::core;
    }
    // The reasons of the "frame.refresh" records of a run, its live-caption log closed first.
    std::vector<std::string> refreshReasons(const std::filesystem::path& run) {
        // Acts on the recorder of the current store, whatever path was passed in, so call this
        // after the other checks on the run.
        Access::recorder(*store).closeLifecycle();
        std::vector<std::string> reasons;
        for (const auto& line : readLines(run / "events" / "live_caption.ndjson")) {
            // Lines that lack a field read as an empty string instead of throwing.
            if (line.value("event", "") == "frame.refresh") reasons.push_back(line.value("reason", ""));
        }
        return reasons;
    }
};

// The levels fall into three groups: off, core, and full with standard, verbose and trace. The run
// changes only when the level moves to another group, so verbose to trace keeps it, while core to
// standard ends one run and opens another.
TEST_F(LiveTranscriptStoreDiagnosticsTests, ALevelChangeWhileListeningOpensRestartsOrClosesTheRun) {
    struct Case {
        Level from;
        Level to;
        // True in the cases where a run is open and the new level asks for another kind or for
        // none.
        bool finishesRun;
        Run after;
        std::string status;
        std::optional<std::string> reason;  // seen in the new run's records when it is a full one
    };
    const Case cases[] = {
        {Level::core, Level::standard, true, Run::full, "会议分析数据采集中", "diagnostics.upgraded"},
        {Level::verbose, Level::trace, false, Run::full, "", std::nullopt},
        {Level::trace, Level::core, true, Run::core, "", std::nullopt},
        {Level::off, Level::verbose, false, Run::full, "会议分析数据采集中", "diagnostics.enabled"},
        {Level::off, Level::core, false, Run::core, "", std::nullopt},
        {Level::core, Level::off, true, Run::none, "会议分析数据已保存，继续接收中", std::nullopt},
        {Level::core, Level::core, false, Run::core, "", std::nullopt},
        {Level::off, Level::off, false, Run::none, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << storageName(c.from) << " -> " << storageName(c.to));
        // Set before the session starts, so the run opens, or stays absent, under this level; the
        // change under test comes only while listening.
        settings->diagnosticsLevel = c.from;
        makeAgain();
        startListening();
        const auto runBefore = Access::recorder(*store).runDir();

        settings->diagnosticsLevel = c.to;
        main.runUntilIdle();
        // Returns at once when no finish is expected; otherwise it waits for the request. The
        // check after it also catches a finish that should not have happened.
        ASSERT_TRUE(runUntil([&] { return !c.finishesRun || findEvent("diagnostics.finish.request").has_value(); }));
        main.runUntilIdle();
        EXPECT_EQ(findEvent("diagnostics.finish.request").has_value(), c.finishesRun);
        EXPECT_EQ(runKind(), c.after);
        EXPECT_EQ(store->statusMessage.get(), c.status);
        // A closed run is the last finished one; a restart opens a new run in its place.
        if (c.finishesRun && c.after == Run::none) {
            EXPECT_EQ(Access::recorder(*store).lastFinishedRunDir(), runBefore);
        } else if (c.finishesRun) {
            // Comparing directories is what shows a restart, since some run is open both before
            // and after.
            EXPECT_NE(Access::recorder(*store).runDir(), runBefore);
        }
        if (c.reason) {
            const auto reasons = refreshReasons(*Access::recorder(*store).runDir());
            EXPECT_NE(std::find(reasons.begin(), reasons.end(), *c.reason), reasons.end());
        }
    }
}

TEST_F(LiveTranscriptStoreDiagnosticsTests, OutsideListeningALevelChangeOnlyEverClosesTheRun) {
    make();
    main.runUntilIdle();
    settings->diagnosticsLevel = Level::trace;
    main.runUntilIdle();
    // Raising the level before listening opens no run, not even at trace.
    EXPECT_EQ(runKind(), Run::none);

    startListening();
    Access::requestStop(*store);
    settings->diagnosticsLevel = Level::off;
    // Switching off still closes the open run although the session is already stopping.
    ASSERT_TRUE(runUntil([&] { return runKind() == Run::none; }));
    main.runUntilIdle();
    // A stopping session keeps its status line; the stop then finds no run to finish.
    EXPECT_EQ(store->statusMessage.get(), "正在收尾保存…");
    EXPECT_TRUE(Access::recorder(*store).lastFinishedRunDir().has_value());
}

TEST_F(LiveTranscriptStoreDiagnosticsTests, HistoryEventsGoIntoAnOpenRunWithTheLiveState) {
    settings->diagnosticsLevel = Level::off;
    make();
    // With no run open the event is dropped, and the pipeline probe stays empty.
    store->recordHistoryRuntimeEvent("detail.open", {{"rows", 3}});
    EXPECT_TRUE(Access::recorder(*store).pipelineProbe().snapshot().empty());

    settings->diagnosticsLevel = Level::standard;
    startListening();
    // The path is copied while the run is open and used below, after the log has been closed.
    const auto run = *Access::recorder(*store).runDir();
    store->recordHistoryRuntimeEvent("detail.open", {{"rows", 3}, {"sessionPhase", "overwritten"}});
    EXPECT_EQ(Access::recorder(*store).pipelineProbe().snapshot().at("audioInactivityAutoStopSeconds"), 60);
    Access::recorder(*store).closeLifecycle();
    std::vector<nlohmann::json> records;
    for (const auto& line : readLines(run / "events" / "live_caption.ndjson")) {
        // The recorder's event name is the given one with "history." in front: "detail.open"
        // becomes "history.detail.open".
        if (line.value("event", "") == "history.detail.open") records.push_back(line);
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["rows"], 3);
    // The live state wins over the caller's fields: "overwritten" was passed under this name, and
    // "listening" must come out. Fields that do not clash, such as rows, are kept.
    EXPECT_EQ(records[0]["sessionPhase"], "listening");
    EXPECT_EQ(records[0]["isListening"], true);
    EXPECT_EQ(records[0]["captionLayoutMode"], "bilingualCompare");
    EXPECT_EQ(records[0]["committedCount"], 0);
}

}  // namespace
}  // namespace lumenvale
