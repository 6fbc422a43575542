/*
 * Checks two decisions of the session state machine on tables of starting phases. Each case builds
 * a machine directly in its phase, makes one request and compares both the returned transition and
 * the phase the machine is left in. A refused stop returns no transition, whereas a start failure
 * that comes too late still returns one, describing the unchanged phase.
 */
#include "App/Session/Control/LiveSessionStateMachine.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

using Phase = LiveSessionPhase;

const LiveSessionTransition stopping{.phase = Phase::stopping,
                                     .isListening = false,
                                     .isStarting = false,
                                     .statusMessage = "正在收尾保存…",
                                     .audioLevel = 0.08};

TEST(LiveSessionStateMachineTests, RequestStopAcceptsRunningSessionsAndIdleOnesWithARecording) {
    struct Case {
        Phase phase;
        bool hasRecording;
        bool accepted;
    };
    // A session that is starting or listening can be stopped with or without a recording. Idle and
    // failed need a recording to finish, and a stop already under way refuses a second one in both
    // cases.
    const Case cases[] = {
        {Phase::preparing, false, true}, {Phase::loading, false, true}, {Phase::listening, false, true},
        {Phase::listening, true, true},  {Phase::idle, true, true},     {Phase::failed, true, true},
        {Phase::idle, false, false},     {Phase::failed, false, false}, {Phase::stopping, false, false},
        {Phase::stopping, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << toString(c.phase) << " recording " << c.hasRecording);
        LiveSessionStateMachine machine{c.phase};
        const auto transition = machine.requestStop(c.hasRecording);
        if (c.accepted) {
            // Comparing the optional with a plain transition also proves that it holds a value,
            // since an empty optional equals none.
            EXPECT_EQ(transition, stopping);
            EXPECT_EQ(machine.phase, Phase::stopping);
        } else {
            EXPECT_FALSE(transition.has_value());
            EXPECT_EQ(machine.phase, c.phase);
        }
    }
}

TEST(LiveSessionStateMachineTests, StartFailedPresentsOnlyWhileStarting) {
    struct Case {
        Phase phase;
        LiveSessionTransition expected;
        Phase after;
    };
    // The outcome for the two starting phases, and the only expected transition here that asks for
    // the failure to be shown.
    const LiveSessionTransition failed{
        .phase = Phase::failed, .isListening = false, .isStarting = false, .audioLevel = 0.08, .presentStartFailure = true};
    // In the listening case the transition still carries `isListening = true`, so publishing it
    // would not switch a running session's flag off.
    const Case cases[] = {
        {Phase::preparing, failed, Phase::failed},
        {Phase::loading, failed, Phase::failed},
        // A stop or the end of the session came first: nothing changes and nothing is shown.
        {Phase::stopping, {.phase = Phase::stopping}, Phase::stopping},
        {Phase::idle, {.phase = Phase::idle}, Phase::idle},
        {Phase::listening, {.phase = Phase::listening, .isListening = true}, Phase::listening},
        {Phase::failed, {.phase = Phase::failed}, Phase::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.phase));
        LiveSessionStateMachine machine{c.phase};
        EXPECT_EQ(machine.startFailed(), c.expected);
        EXPECT_EQ(machine.phase, c.after);
    }
}

}  // namespace
}  // namespace lumenvale
