/*
 * Checks the edits that record translation outcomes on a list of caption segments: success,
 * failure, clearing errors and clearing everything. Segments are grouped into units by identifier,
 * and an edit writes the unit's fields onto each member, so planning can later tell finished,
 * failed and pending segments apart. The list shares chunks between copies, and the tests also
 * check that an edit touches only the chunks it has to. One test runs the full loop with
 * CommittedTranslationUnitPlanner: plan, fail, clear, plan again.
 */
#include "Core/Translation/TranslationSegmentMutator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Translation/CommittedTranslationUnitPlanner.hpp"

namespace lumenvale {
namespace {

using SegmentList = TranslationSegmentMutator::SegmentList;

// The segments carry source text only, so all of them start out pending, each with an identifier
// of its own.
SegmentList segmentsWithTexts(const std::vector<std::string>& texts) {
    SegmentList list;
    for (const std::string& text : texts) {
        CaptionSegment segment;
        segment.sourceText = text;
        list.push_back(segment);
    }
    return list;
}

TEST(TranslationSegmentMutatorTests, NextPendingIndexSkipsTranslatedAndFailedSegments) {
    SegmentList list = segmentsWithTexts({"a", "b", "c"});
    EXPECT_EQ(TranslationSegmentMutator::nextPendingIndex(SegmentList()), std::nullopt);
    // An empty translation is enough to make a segment finished. Indexes 0 and 1 are then skipped
    // for different reasons, a translation and an error, which leaves 2.
    list.edit(0).translatedText = "";
    list.edit(1).translationError = "x";
    EXPECT_EQ(TranslationSegmentMutator::nextPendingIndex(list), 2u);
    list.edit(2).translatedText = "c";
    EXPECT_EQ(TranslationSegmentMutator::nextPendingIndex(list), std::nullopt);
}

TEST(TranslationSegmentMutatorTests, SuccessPutsTheTextOnTheResultSegmentOnly) {
    SegmentList list = segmentsWithTexts({"before", "a", "b", "c"});
    // A leftover error from an earlier attempt must go when the unit succeeds, otherwise the
    // segment would be both translated and failed.
    list.edit(1).translationError = "old error";
    const Uuid unitID = Uuid::random();
    // The unit covers indexes 1 to 3 and leaves out index 0, which must stay untouched.
    const std::vector<Uuid> ids = {list[1].id, list[2].id, list[3].id};
    ASSERT_TRUE(TranslationSegmentMutator::applySuccess(unitID, ids, list[3].id, "ABC", list));
    EXPECT_FALSE(list[0].translatedText);
    EXPECT_FALSE(list[0].translationUnitID);
    for (int index = 1; index <= 3; ++index) {
        const CaptionSegment& segment = list[index];
        // Only the result segment gets the text. The others get an empty string, not an unset
        // value, because an unset one would make them pending and have them translated a second
        // time.
        EXPECT_EQ(segment.translatedText, index == 3 ? "ABC" : "");
        EXPECT_FALSE(segment.translationError);
        EXPECT_EQ(segment.translationUnitID, unitID);
        EXPECT_EQ(segment.translationResultSegmentID, list[3].id);
        // Positions inside the unit start at 0, so list index 1 is position 0 and list index 3 is
        // position 2 of 3.
        EXPECT_EQ(segment.translationUnitIndex, index - 1);
        EXPECT_EQ(segment.translationUnitCount, 3);
    }
}

TEST(TranslationSegmentMutatorTests, FailureMarksEverySegmentOfTheUnit) {
    SegmentList list = segmentsWithTexts({"a", "b"});
    // A failure adds the error but does not erase a translation that is already there.
    list.edit(0).translatedText = "kept";
    const Uuid unitID = Uuid::random();
    ASSERT_TRUE(TranslationSegmentMutator::applyFailure(unitID, {list[0].id, list[1].id}, list[1].id, "failed", list));
    EXPECT_EQ(list[0].translationError, "failed");
    EXPECT_EQ(list[1].translationError, "failed");
    EXPECT_EQ(list[0].translatedText, "kept");
    EXPECT_EQ(list[1].translationUnitIndex, 1);
    EXPECT_EQ(list[1].translationUnitCount, 2);
}

TEST(TranslationSegmentMutatorTests, AUnitOutsideTheListChangesNothing) {
    SegmentList list = segmentsWithTexts({"a"});
    // Copied before the calls so that the whole segment can be compared, not just the fields a
    // unit would write.
    const SegmentList before = list;
    EXPECT_FALSE(TranslationSegmentMutator::applySuccess(Uuid::random(), {Uuid::random()}, Uuid::random(), "x", list));
    EXPECT_FALSE(TranslationSegmentMutator::applyFailure(Uuid::random(), {Uuid::random()}, Uuid::random(), "x", list));
    EXPECT_EQ(list[0], before[0]);
}

TEST(TranslationSegmentMutatorTests, EditsLeaveUntouchedChunksSharedWithTheOriginal) {
    // 200 segments are enough for indexes 0 and 150 to lie in different chunks, which the address
    // checks below depend on.
    std::vector<std::string> texts(200, "text");
    const SegmentList original = segmentsWithTexts(texts);
    SegmentList copy = original;
    ASSERT_TRUE(TranslationSegmentMutator::applySuccess(Uuid::random(), {copy[150].id}, copy[150].id, "x", copy));
    // Equal addresses prove that the chunk is still shared. An edit gives the copy its own chunk
    // around index 150 and leaves the original's values alone.
    EXPECT_EQ(&copy[0], &original[0]);
    EXPECT_NE(&copy[150], &original[150]);
    EXPECT_FALSE(original[150].translatedText);
    // No segment has an error, so clearing must not open any for editing; doing so would split the
    // chunks for nothing.
    TranslationSegmentMutator::clearErrors(copy);
    EXPECT_EQ(&copy[0], &original[0]);
}

TEST(TranslationSegmentMutatorTests, ClearingErrorsMakesAFailedUnitPlannedAgainUnderANewIdentifier) {
    SegmentList list = segmentsWithTexts({"Done.", "Hello", "world."});
    const Uuid doneID = Uuid::random();
    TranslationSegmentMutator::applySuccess(doneID, {list[0].id}, list[0].id, "Fait.", list);
    // The first segment is already translated, so the planner offers a unit from the remaining
    // two.
    const auto unit = CommittedTranslationUnitPlanner::nextPendingUnit(list, false);
    ASSERT_TRUE(unit);
    TranslationSegmentMutator::applyFailure(unit->translationUnitID, unit->segmentIDs, unit->resultSegmentID, "e", list);
    // A failed unit is not offered again by itself, whichever flag is passed here; only clearing
    // its errors brings it back.
    EXPECT_FALSE(CommittedTranslationUnitPlanner::nextPendingUnit(list, true));

    TranslationSegmentMutator::clearErrors(list);
    EXPECT_EQ(list[0].translatedText, "Fait.");
    EXPECT_EQ(list[0].translationUnitID, doneID);
    // The unit identifier has to go along with the error. The finished segment keeps both its text
    // and its identifier.
    EXPECT_FALSE(list[1].translationUnitID);
    const auto again = CommittedTranslationUnitPlanner::nextPendingUnit(list, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->segmentIDs, unit->segmentIDs);
    // The same segments return under a new identifier, so the retry can be told apart from the
    // failed attempt.
    EXPECT_NE(again->translationUnitID, unit->translationUnitID);
}

TEST(TranslationSegmentMutatorTests, ClearErrorsMatchingReportsEachClearedSegmentAsItWas) {
    SegmentList list = segmentsWithTexts({"a", "b", "c"});
    TranslationSegmentMutator::applyFailure(Uuid::random(), {list[0].id}, list[0].id, "network", list);
    TranslationSegmentMutator::applyFailure(Uuid::random(), {list[1].id}, list[1].id, "unsupported", list);

    std::vector<std::string> seen;
    // The callback must run before the error is removed: it dereferences translationError, which
    // would be undefined behaviour on an empty optional.
    auto onClear = [&](const CaptionSegment& segment) { seen.push_back(*segment.translationError); };
    // The return value says whether anything was cleared, so a predicate that matches nothing
    // gives false and never reaches the callback.
    EXPECT_FALSE(TranslationSegmentMutator::clearErrors(list, [](std::string_view) { return false; }, onClear));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(TranslationSegmentMutator::clearErrors(
        list, [](std::string_view error) { return error == "network"; }, onClear));
    EXPECT_EQ(seen, std::vector<std::string>{"network"});
    EXPECT_FALSE(list[0].translationError);
    EXPECT_FALSE(list[0].translationUnitID);
    EXPECT_EQ(list[1].translationError, "unsupported");
    SegmentList empty;
    EXPECT_FALSE(TranslationSegmentMutator::clearErrors(empty, [](std::string_view) { return true; }));
}

TEST(TranslationSegmentMutatorTests, ClearResultsMakesEverySegmentPending) {
    SegmentList list = segmentsWithTexts({"a", "b", "c"});
    TranslationSegmentMutator::applySuccess(Uuid::random(), {list[0].id, list[1].id}, list[1].id, "AB", list);
    TranslationSegmentMutator::applyFailure(Uuid::random(), {list[2].id}, list[2].id, "e", list);
    TranslationSegmentMutator::clearResults(list);
    const SegmentList fresh = segmentsWithTexts({"a", "b", "c"});
    for (std::size_t index = 0; index < list.size(); ++index) {
        // Comparing with a freshly built segment covers every compared field, unit fields
        // included. Only the identifier is carried over, since clearing keeps it while a new
        // segment has another.
        CaptionSegment expected = fresh[index];
        expected.id = list[index].id;
        EXPECT_EQ(list[index], expected);
    }
}

}  // namespace
}  // namespace lumenvale
