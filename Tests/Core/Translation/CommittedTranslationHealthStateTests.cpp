/*
 * Drives the state that decides what to do when committed units fail to translate. It keeps two
 * things apart: a count of failures in a row, which picks the next action, and a set of unit
 * identifiers still without a translation. The tests show which calls change one, the other or
 * both.
 */
#include "Core/Translation/CommittedTranslationHealthState.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lumenvale {
namespace {

using Action = CommittedTranslationFailureAction;
constexpr auto recoverable = CommittedTranslationFailureSeverity::recoverable;
constexpr auto actionable = CommittedTranslationFailureSeverity::actionable;

TEST(CommittedTranslationHealthStateTests, RecoverableFailuresEscalate) {
    CommittedTranslationHealthState state;
    std::vector<Action> actions;
    // Each failure is a new unit, so the count runs from 1 to 6: the third asks for a rebuild, the
    // fourth is silent again, and from the fifth on the warning is surfaced.
    for (int i = 0; i < 6; ++i) actions.push_back(state.recordFailure(Uuid::random(), recoverable));
    EXPECT_EQ(actions, (std::vector<Action>{Action::continueSilently, Action::continueSilently,
                                            Action::rebuildLanguagePair, Action::continueSilently,
                                            Action::surfaceWarning, Action::surfaceWarning}));
    EXPECT_EQ(state.unresolvedUnitIDs().size(), 6u);
    EXPECT_EQ(toString(Action::rebuildLanguagePair), "rebuildLanguagePair");
}

TEST(CommittedTranslationHealthStateTests, SuccessAndActionableFailuresRestartTheCount) {
    CommittedTranslationHealthState state;
    const Uuid failed = Uuid::random();
    state.recordFailure(failed, recoverable);
    state.recordFailure(Uuid::random(), recoverable);
    // Sets the count to 0 but takes just this unit out of the set; the other failed unit stays
    // unresolved.
    state.recordSuccess(failed);
    EXPECT_EQ(state.consecutiveFailedUnits(), 0);
    EXPECT_EQ(state.unresolvedUnitIDs().size(), 1u);
    EXPECT_EQ(state.recordFailure(Uuid::random(), recoverable), Action::continueSilently);
    // Without the restart these two would be the third and fourth failures, and the first of them
    // would ask for a rebuild.
    EXPECT_EQ(state.recordFailure(Uuid::random(), recoverable), Action::continueSilently);

    const Uuid blocked = Uuid::random();
    // An actionable failure skips the escalation and clears the count, yet its unit is still
    // remembered as unresolved.
    EXPECT_EQ(state.recordFailure(blocked, actionable), Action::surfaceImmediately);
    EXPECT_EQ(state.consecutiveFailedUnits(), 0);
    EXPECT_TRUE(state.unresolvedUnitIDs().contains(blocked));
    EXPECT_EQ(state.recordFailure(Uuid::random(), recoverable), Action::continueSilently);
}

TEST(CommittedTranslationHealthStateTests, ResolvingAndResetting) {
    CommittedTranslationHealthState state;
    const Uuid a = Uuid::random();
    state.recordFailure(a, recoverable);
    state.recordFailure(Uuid::random(), recoverable);
    const CommittedTranslationHealthState before = state;
    // An identifier the state does not hold must change nothing, the count included.
    state.resolveFailures({Uuid::random()});
    EXPECT_EQ(state, before);
    state.resolveFailures({a});
    // Resolving a unit shrinks the set but does not end the row of failures; a success or a reset
    // does that.
    EXPECT_EQ(state.consecutiveFailedUnits(), 2);
    EXPECT_EQ(state.unresolvedUnitIDs().size(), 1u);
    state.reset();
    EXPECT_FALSE(state.hasUnresolvedUnits());
    EXPECT_EQ(state, CommittedTranslationHealthState());
}

}  // namespace
}  // namespace lumenvale
