/*
 * Checks when a caption refresh reaches the display and which refreshes leave a diagnostics
 * record. Both tests build the store through the shared fixture and call its refresh directly with
 * a reason string, so the reason and the frame's content decide the outcome. The first compares
 * the display's counters around each call. The second drives a listening session, finishes its
 * diagnostics, then reads the run's event files back and compares them with what was published.
 */
#include <gtest/gtest.h>

#include <set>

#include "App/Session/LiveTranscriptStore.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

using Access = LiveTranscriptStoreTestAccess;

using LiveTranscriptStoreDisplayTests = LiveTranscriptStoreFixture;

TEST_F(LiveTranscriptStoreDisplayTests, AnEqualFrameIsSkippedAndForcingReasonsRebuild) {
    make();
    // Lets the work queued by construction finish first, so that the loop starts from a settled
    // frame.
    main.runUntilIdle();
    // Nothing in the store changes between the cases, so a reason marked true publishes a frame
    // equal to the one already shown.
    const struct {
        const char* reason;
        bool published;
    } cases[] = {{"asr.final", false},       {"translation.ghost.clear", false}, {"caption.clear", true},
                 {"session.reset", true},    {"listen.start.x", true},           {"settings.translationTarget", true},
                 {"translation.retry", true}, {"core.activity", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The baselines are read again for each case, so a case is judged by its own change and
        // not by the cases before it.
        const double published = display.publishedFrames();
        const double skipped = display.skippedFramePublishes();
        const int revision = display.frame.get().sourceRevision;
        Access::refreshCaptionDisplay(*store, c.reason);
        EXPECT_EQ(display.publishedFrames(), published + (c.published ? 1 : 0));
        EXPECT_EQ(display.skippedFramePublishes(), skipped + (c.published ? 0 : 1));
        EXPECT_EQ(display.frame.get().sourceRevision > revision, c.published);
    }
    // Skipped refreshes build a frame too, since equality is found by comparing the built frame:
    // one build before the loop and eight in it make 9.
    EXPECT_EQ(Access::pipelinePerf(*store).captionFrameBuilds, 1 + std::size(cases));
    EXPECT_EQ(Access::pipelinePerf(*store).captionFrameLatestConfiguredLayoutMode, 2);
}

TEST_F(LiveTranscriptStoreDisplayTests, FullRunsSampleFastFramesAndRecordEveryPublishedUnitFrame) {
    settings->diagnosticsLevel = DiagnosticsLevel::standard;
    make();
    startListening();
    const auto run = Access::recorder(*store).runDir();
    ASSERT_TRUE(run);

    // The published-frame count starts again, as at a session reset.
    display.resetPerfCounters();
    for (int i = 0; i < 26; ++i) {
        // A different text each time keeps the frames unequal, so all 26 refreshes publish and
        // carry the indexes 1 to 26.
        Access::setStatusMessage(*store, "第 " + std::to_string(i) + " 行");
        Access::refreshCaptionDisplay(*store, "asr.partial");
    }
    ASSERT_EQ(display.publishedFrames(), 26);
    Access::refreshCaptionDisplay(*store, "asr.partial");  // unchanged: not published, not recorded
    store->showError("出错了");                    // a live line: the source tail is not empty
    settings->recogniserDiagnosticsMode = RecogniserDiagnosticsMode::fullRaw;
    Access::refreshCaptionDisplay(*store, "core.activity");  // unchanged, yet recorded in full raw mode

    testing::runToEnd(main, Access::finishDiagnosticsSnapshot(*store));
    Access::recorder(*store).closeLifecycle();
    std::set<long long> recordedPartials;
    int publishedRecords = 0;
    bool sawUnpublishedRawRecord = false;
    bool sawTailRecord = false;
    for (const auto& line : readLines(*run / "events" / "live_caption.ndjson")) {
        if (line.value("event", "") != "frame.refresh") continue;
        const auto reason = line.value("reason", "");
        const bool published = line.value("published", false);
        if (published) ++publishedRecords;
        if (reason == "asr.partial") {
            EXPECT_TRUE(published);
            recordedPartials.insert(line["publishedFrameIndex"].get<long long>());
        }
        // Overwritten by each matching record, so the last one in the file decides.
        if (reason == "core.activity") sawUnpublishedRawRecord = !published;
        // Besides "t" and "event": 44 fields, and 9 more about the ends of a source tail.
        const bool hasTail = line["sourceTailCount"].get<int>() > 0;
        EXPECT_EQ(line.size() - 2, hasTail ? 53u : 44u) << reason;
        if (reason == "error.presentation") sawTailRecord = hasTail;
    }
    // Of the 26 frames the first three are recorded, then those whose index is a multiple of 12;
    // 26 passes 24 and stops short of 36.
    EXPECT_EQ(recordedPartials, (std::set<long long>{1, 2, 3, 12, 24}));
    EXPECT_TRUE(sawUnpublishedRawRecord);
    EXPECT_TRUE(sawTailRecord);
    // A unit frame for every published frame that was recorded, and for no other.
    const auto units = readLines(*run / "events" / "display_units.ndjson");
    // The count covers published records of every reason, not just the partials.
    EXPECT_EQ(static_cast<int>(units.size()), publishedRecords);
    for (const auto& unit : units) {
        if (unit.value("reason", "") == "error.presentation") {
            EXPECT_EQ(unit["sourceTailCount"], 1);
            EXPECT_EQ(unit["sampledUnitLimit"], 8);
        }
    }
}

}  // namespace
}  // namespace lumenvale
