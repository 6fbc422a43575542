/*
 * Checks how a set of selected IDs, a Shift flag and a drag anchor combine with the single
 * selection. The single selection is the caller's: it goes in as the second argument of each call
 * and may be absent. A filled set overrides it, and an empty set falls back to it.
 */
#include "App/History/HistorySelectionState.hpp"

#include <gtest/gtest.h>

#include "Tests/App/Support/HistoryTestEnvironment.hpp"

namespace lumenvale {
namespace {

const Uuid A = HistoryTestEnvironment::uuid(1);
const Uuid B = HistoryTestEnvironment::uuid(2);
const Uuid X = HistoryTestEnvironment::uuid(9);

TEST(HistorySelectionStateTests, IsSelectedFollowsTheSetWhenThereIsOneElseTheSingleSelection) {
    HistorySelectionState state;
    EXPECT_TRUE(state.isSelected(A, A));
    EXPECT_FALSE(state.isSelected(B, A));
    EXPECT_FALSE(state.isSelected(A, std::nullopt));
    state.selectedIDs = {B};
    EXPECT_FALSE(state.isSelected(A, A));
    EXPECT_TRUE(state.isSelected(B, A));
}

TEST(HistorySelectionStateTests, ShiftClicksSeedWithTheSingleSelectionAndToggle) {
    HistorySelectionState state;
    state.isShiftPressed = true;
    state.tap(B, A);
    EXPECT_EQ(state.selectedIDs, (std::set<Uuid>{A, B}));
    // The set already holds A and B, so this tap just removes A.
    state.tap(A, B);
    EXPECT_EQ(state.selectedIDs, (std::set<Uuid>{B}));
    EXPECT_FALSE(state.isSelected(A, A));

    // The single-selected row clicked with an empty set: seeded, then toggled out again.
    HistorySelectionState seeded;
    seeded.isShiftPressed = true;
    seeded.tap(A, A);
    EXPECT_TRUE(seeded.selectedIDs.empty());
    EXPECT_TRUE(seeded.isSelected(A, A));

    state.isShiftPressed = false;
    // A tap without Shift drops the whole set, which leaves the single selection in charge again.
    state.tap(X, B);
    EXPECT_TRUE(state.selectedIDs.empty());
}

TEST(HistorySelectionStateTests, ADragAnchorsOnTheSingleSelectionOrTheFirstRowReached) {
    HistorySelectionState state;
    EXPECT_EQ(state.dragAnchor(B, A), std::nullopt);  // no Shift: no drag
    EXPECT_FALSE(state.dragAnchorID);

    state.isShiftPressed = true;
    EXPECT_EQ(state.dragAnchor(B, A), A);
    // The starting set is seeded with the single selection, just as a Shift click does it.
    EXPECT_EQ(state.initialSelectedIDs, (std::set<Uuid>{A}));
    EXPECT_EQ(state.dragAnchor(X, B), A);  // later steps keep the anchor

    HistorySelectionState unselected;
    unselected.isShiftPressed = true;
    unselected.selectedIDs = {X};
    EXPECT_EQ(unselected.dragAnchor(B, std::nullopt), B);
    // Here the set was not empty, so the drag starts from a copy of it.
    EXPECT_EQ(unselected.initialSelectedIDs, (std::set<Uuid>{X}));
    unselected.endDrag();
    EXPECT_FALSE(unselected.dragAnchorID);
    EXPECT_TRUE(unselected.initialSelectedIDs.empty());
    // Ending a drag clears its own bookkeeping but leaves the selection alone.
    EXPECT_EQ(unselected.selectedIDs, (std::set<Uuid>{X}));
}

}  // namespace
}  // namespace lumenvale
