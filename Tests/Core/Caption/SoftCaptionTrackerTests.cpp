/*
 * Drives SoftCaptionTracker with lists of candidate pieces at chosen times and checks which ones
 * become visible segments. The tracker keeps one row per position, with an id, a stability key and
 * the time since which that key has held. advance matches the new pieces to the rows by position,
 * returns those that have held long enough, and reports whether the visible set changed. State
 * carries over from call to call, so times must rise within a test.
 */
#include "Core/Caption/SoftCaptionTracker.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

using Strings = std::vector<std::string>;

// Reduces segments to their texts, for tests where ids and times do not matter.
Strings texts(const std::vector<CaptionSegment>& segments) {
    Strings result;
    for (const CaptionSegment& segment : segments) result.push_back(segment.sourceText);
    return result;
}

TEST(SoftCaptionTrackerTests, PieceBecomesVisibleAfterTheStableTimeAtTheSamePosition) {
    SoftCaptionTracker tracker;
    auto first = tracker.advance({"We left early,"}, true, 0.3, 10.0, 4);
    EXPECT_TRUE(first.segments.empty());
    EXPECT_FALSE(first.changed);

    auto early = tracker.advance({"We left early,"}, true, 0.3, 10.29, 5);
    EXPECT_TRUE(early.segments.empty());

    // Due after 0.3 s, counted from the first sighting at 10.0. The segment takes its id and start
    // time from the row, but its revision, 6, from the call that made it visible.
    auto due = tracker.advance({"We left early,"}, true, 0.3, 10.3, 6);
    ASSERT_EQ(due.segments.size(), 1u);
    EXPECT_TRUE(due.changed);
    const CaptionSegment& segment = due.segments[0];
    EXPECT_EQ(segment.id, tracker.rows[0].id);
    EXPECT_EQ(segment.sourceText, "We left early,");
    EXPECT_EQ(segment.revision, 6);
    EXPECT_EQ(segment.state, CaptionSegmentState::final);
    EXPECT_EQ(segment.freezeKind, FreezeKind::soft);
    EXPECT_EQ(segment.startedAt, 10.0);
    EXPECT_EQ(segment.firstSeenAt, 10.0);

    // Still shown, nothing new: no change.
    EXPECT_FALSE(tracker.advance({"We left early,"}, true, 0.3, 10.4, 7).changed);
}

TEST(SoftCaptionTrackerTests, VariantWithTheSameKeyKeepsRowAndTimerAndUpdatesText) {
    SoftCaptionTracker tracker;
    tracker.advance({"we left early"}, true, 0.3, 10.0, 1);
    const Uuid id = tracker.rows[0].id;
    // Both wordings have the key "we left early", so the row and its clock from 10.0 survive while
    // the text is replaced by the new one, trimmed.
    auto result = tracker.advance({"  We left, early  "}, true, 0.3, 10.3, 2);
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_EQ(result.segments[0].id, id);
    EXPECT_EQ(result.segments[0].sourceText, "We left, early");
    EXPECT_EQ(tracker.rows[0].stableSince, 10.0);

    // Only the text changed: the visible keys are the same, so no change is reported.
    auto again = tracker.advance({"We left early."}, true, 0.3, 10.5, 3);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(texts(again.segments), Strings{"We left early."});
}

TEST(SoftCaptionTrackerTests, NewFirstPieceReplacesEveryRowFromItsPosition) {
    SoftCaptionTracker tracker;
    tracker.advance({"one two three,", "four five six,"}, true, 0.3, 0.0, 1);
    ASSERT_EQ(tracker.advance({"one two three,", "four five six,"}, true, 0.3, 0.5, 2).segments.size(), 2u);
    const Uuid oldFirst = tracker.rows[0].id;

    // Rows are matched by position, not searched for. "zero," differs from the row at the first
    // position, so all rows from there on are rebuilt with new ids and clocks, even for the two
    // pieces that merely moved down. The visible set drops from two to none, hence changed.
    auto shifted = tracker.advance({"zero,", "one two three,", "four five six,"}, true, 0.3, 0.6, 3);
    EXPECT_TRUE(shifted.segments.empty());
    EXPECT_TRUE(shifted.changed);
    ASSERT_EQ(tracker.rows.size(), 3u);
    for (const auto& row : tracker.rows) {
        EXPECT_NE(row.id, oldFirst);
        EXPECT_EQ(row.stableSince, 0.6);
    }
}

TEST(SoftCaptionTrackerTests, BlankCandidatesTakeNoPositionAndZeroStableTimeShowsAtOnce) {
    SoftCaptionTracker tracker;
    auto result = tracker.advance({"  ", "first piece,", "\n", "second piece,"}, true, 0, 1.0, 1);
    EXPECT_EQ(texts(result.segments), (Strings{"first piece,", "second piece,"}));
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(tracker.rows.size(), 2u);
}

TEST(SoftCaptionTrackerTests, DisabledAdvanceClearsAndReportsOnlyWhenSomethingWasHeld) {
    SoftCaptionTracker tracker;
    EXPECT_FALSE(tracker.advance({"a b c,"}, false, 0.3, 1.0, 1).changed);

    tracker.advance({"a b c,"}, true, 0.3, 1.0, 1);  // a row, not yet visible
    auto disabled = tracker.advance({"a b c,"}, false, 0.3, 2.0, 2);
    // Clearing counts as a change even though the row had not become visible yet.
    EXPECT_TRUE(disabled.changed);
    EXPECT_TRUE(disabled.segments.empty());
    EXPECT_FALSE(tracker.holdsAnything());
}

}  // namespace
}  // namespace lumenvale
