/*
 * Feeds hand-made recogniser records through CaptionReplay::run and compares the committed lines,
 * live lines, counters and timing text that come out. Records are stamped at T plus an offset, so
 * the gaps between the stamps decide what is flushed or frozen and no test has to sleep. The small
 * builders supply records, configuration and capabilities. The formatting helpers offsetText,
 * transcript and timingLine are also called directly on values built by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Replay/CaptionReplay.hpp"

namespace lumenvale {
namespace {

// Expected offsets such as +1.20 are measured from this base. Near this size a double still
// resolves well under a microsecond, so adding T does not disturb the two printed decimals.
constexpr double T = 1'772'917'440.0;

// The same instant goes into the record and into the event it carries, so the two clocks cannot
// disagree in these tests.
ASREventRecord partialAt(double offset, std::string text, int revision) {
    ASREventRecord record(T + offset, ASREvent::partial(std::move(text), revision, T + offset));
    return record;
}

// The default for words is an absent list, not an empty one, so a final built without the argument
// carries no word timings.
ASREventRecord finalAt(double offset, std::string text, std::optional<std::vector<ASRWordTiming>> words = {}) {
    return ASREventRecord(T + offset, ASREvent::final(std::move(text), T, T + offset, EndpointReason::silence, words));
}

CaptionCore::Config replayConfig(double freeze = 0.6) {
    CaptionCore::Config config;
    config.segment = true;
    config.freeze = true;
    config.clauseLevel = true;
    config.freezeStableSeconds = freeze;
    return config;
}

EngineCapabilities replayCaps() {
    EngineCapabilities caps;
    caps.punctuatesNatively = true;
    return caps;
}

TEST(CaptionReplayTests, OffsetTextIsSignedWithTwoDecimalsOrADash) {
    EXPECT_EQ(CaptionReplay::offsetText(T + 1.2, T), "+1.20");
    // The plus is a fixed prefix and the number brings its own sign, which gives both characters
    // for a time before the base.
    EXPECT_EQ(CaptionReplay::offsetText(T - 0.5, T), "+-0.50");
    EXPECT_EQ(CaptionReplay::offsetText(T, T), "+0.00");
    EXPECT_EQ(CaptionReplay::offsetText(std::nullopt, T), "—");
}

TEST(CaptionReplayTests, TranscriptJoinsCommittedAndLiveLines) {
    CaptionReplay::Output output;
    EXPECT_EQ(output.transcript(), "");
    output.committedLines = {"A. 🏁", "B. 🔒"};
    EXPECT_EQ(output.transcript(), "A. 🏁\nB. 🔒");
    output.liveLines = {"C"};
    // The marker line appears only when there are live lines, and without committed lines it comes
    // first with no newline before it.
    EXPECT_EQ(output.transcript(), "A. 🏁\nB. 🔒\n-- live --\nC");
    output.committedLines.clear();
    EXPECT_EQ(output.transcript(), "-- live --\nC");
}

TEST(CaptionReplayTests, NoRecordsGiveAnEmptyOutput) {
    const auto output = CaptionReplay::run({}, replayConfig(), replayCaps());
    EXPECT_TRUE(output.committedLines.empty());
    EXPECT_TRUE(output.liveLines.empty());
    EXPECT_EQ(output.lockCount, 0);
    EXPECT_EQ(output.finalCount, 0);
}

TEST(CaptionReplayTests, FlushPendingAfterTheLastRecordRunsInTheFinalDrain) {
    // The second partial comes within the flush interval, so its flush is scheduled after the last record.
    const auto output =
        CaptionReplay::run({partialAt(0, "Hello", 1), partialAt(0.01, "Hello there", 2)}, replayConfig(), replayCaps());
    // If the run ended with the last record, the live line would still be missing the second
    // partial's text.
    EXPECT_EQ(output.liveLines, std::vector<std::string>{"Hello there"});
}

TEST(CaptionReplayTests, StableLeadingSentenceFreezesOnVirtualTime) {
    // The first sentence never changes, and from 0.3 on other text follows it. The results fit a
    // wait counted from that moment: 0.4 s have passed at the 0.7 record and 0.7 s at the 1.0
    // record. That is enough for a limit of 0.6, reached only at +1.00, but not for 0.9.
    const std::vector<ASREventRecord> records = {
        partialAt(0, "Good morning everyone.", 1),
        partialAt(0.3, "Good morning everyone. Today", 2),
        partialAt(0.7, "Good morning everyone. Today we", 3),
        partialAt(1.0, "Good morning everyone. Today we go", 4),
    };
    const auto frozen = CaptionReplay::run(records, replayConfig(0.6), replayCaps());
    EXPECT_EQ(frozen.lockCount, 1);
    EXPECT_EQ(frozen.committedLines, std::vector<std::string>{"Good morning everyone. 🔒"});
    EXPECT_EQ(frozen.liveLines, std::vector<std::string>{"Today we go"});
    ASSERT_EQ(frozen.segmentTimings.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The revision count and the words after it are left open.
    EXPECT_EQ(frozen.segmentTimings[0].rfind("「Good morning everyone.」 firstSeen=+0.00 committed=+1.00 改写=", 0), 0u)
        << frozen.segmentTimings[0];

    const auto notYet = CaptionReplay::run(records, replayConfig(0.9), replayCaps());
    EXPECT_EQ(notYet.lockCount, 0);
    EXPECT_TRUE(notYet.committedLines.empty());
    // Without a freeze the sentence is still split off as its own line, but it stays among the
    // live ones.
    EXPECT_EQ(notYet.liveLines, (std::vector<std::string>{"Good morning everyone.", "Today we go"}));
}

TEST(CaptionReplayTests, RecordsWithoutAnEventAreSkippedAndFinalsCommit) {
    ASREventRecord note(T + 0.1, ASREvent::partial("x", 0, 0));
    // The record keeps its partial "x" but no longer has a kind that replays it, so that text must
    // appear nowhere in the output.
    note.kind = "note";
    const auto output = CaptionReplay::run(
        {partialAt(0, "Hi there", 1), note,
         finalAt(0.5, "Hi there.", std::vector<ASRWordTiming>{{"Hi", T, T + 0.2}, {"there.", T + 0.2, T + 0.5}})},
        replayConfig(), replayCaps());
    // The flag marks a line committed by a final, while the lock in the test above marks one
    // committed by a freeze.
    EXPECT_EQ(output.committedLines, std::vector<std::string>{"Hi there. 🏁"});
    EXPECT_EQ(output.finalCount, 1);
    EXPECT_TRUE(output.liveLines.empty());
    ASSERT_EQ(output.segments.size(), 1u);
    // Word events are keyed by segment id, so a lookup by text or by position would not find them.
    EXPECT_TRUE(output.wordEvents.contains(output.segments[0].id));
}

TEST(CaptionReplayTests, TimingLineListsWordsOnlyWhenTheSegmentHasAnEntry) {
    CaptionSegment segment;
    segment.sourceText = "Hello there.";
    segment.firstSeenAt = T + 1.2;
    segment.committedAt = T + 2.85;
    segment.revisionCount = 3;
    ArenaTimelineExport::WordEventMap words;
    // The map has no entry for this segment yet, so the line ends right after the words label.
    EXPECT_EQ(CaptionReplay::timingLine(segment, words, T),
              "「Hello there.」 firstSeen=+1.20 committed=+2.85 改写=3  词: ");
    words[segment.id] = {{"Hello", T + 1.2, std::nullopt, std::nullopt, std::nullopt},
                         {"there", T + 1.55, std::nullopt, std::nullopt, std::nullopt},
                         {"again", std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    // An absent time prints as a dash in both places: here for the commit, and for the third word,
    // which has no start.
    segment.committedAt.reset();
    EXPECT_EQ(CaptionReplay::timingLine(segment, words, T),
              "「Hello there.」 firstSeen=+1.20 committed=— 改写=3  词: Hello@+1.20 there@+1.55 again@—");
}

}  // namespace
}  // namespace lumenvale
