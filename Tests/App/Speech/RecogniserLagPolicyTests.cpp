#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "App/Speech/RecogniserLagPolicy.hpp"

namespace lumenvale {
namespace {

// A bound of 3 s: keeping up below 1 s waiting, the cheaper search past 1.5 s; caught up after 2 s of audio.
constexpr double maxLag = 3, caughtUp = 2;

// A decision as words, so a table reads as what the feeder would do: "" when nothing changes.
std::string said(const RecogniserLagPolicy::Decision& decision) {
    std::ostringstream out;
    if (decision.skip) out << "skip ";
    if (decision.effort) out << (*decision.effort == SpeechSearchEffort::reduced ? "reduced " : "full ");
    if (decision.heldAudioWaiting) out << (*decision.heldAudioWaiting ? "held-waits " : "held-heard ");
    if (decision.caughtUpAfterSkipping) out << "caught-up:" << *decision.caughtUpAfterSkipping << ' ';
    std::string text = out.str();
    if (!text.empty()) text.pop_back();
    return text;
}

struct Batch {
    double fed;
    double waiting;
    bool pause;
    const char* expected;
};

void expectSteps(RecogniserLagPolicy& policy, const std::vector<Batch>& batches) {
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const auto& batch = batches[i];
        EXPECT_EQ(said(policy.decide(batch.fed, batch.waiting, batch.pause)), batch.expected)
            << "batch " << i << " with " << batch.waiting << " s waiting";
    }
}

TEST(RecogniserLagPolicy, JudgesABatchFromTheLagAndWhetherASentencesPauseBegins) {
    struct Case {
        const char* name;
        Batch batch;
    };
    const std::vector<Case> cases{
        {"keeps up", {0.5, 0.5, false, ""}},
        {"at a pause within the kept-up lag the next sentence starts close enough", {0.5, 1.0, true, ""}},
        {"behind the kept-up lag mid-sentence", {0.5, 1.4, false, ""}},
        {"behind the kept-up lag as a sentence's pause begins", {0.5, 1.4, true, "skip"}},
        {"past half the bound", {0.5, 1.6, false, "reduced"}},
        {"at the bound", {0.5, 3.0, false, "reduced"}},
        {"past the bound", {0.5, 3.1, false, "skip reduced"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecogniserLagPolicy policy(maxLag, caughtUp);
        expectSteps(policy, {c.batch});
    }
    EXPECT_FALSE(RecogniserLagPolicy(0, caughtUp).bounded());
    EXPECT_TRUE(RecogniserLagPolicy(maxLag, caughtUp).bounded());
}

TEST(RecogniserLagPolicy, TheFullSearchComesBackAfterKeepingUpAWhileAndNotAtOnce) {
    RecogniserLagPolicy policy(maxLag, caughtUp);
    expectSteps(policy, {
                            {0.5, 1.6, false, "reduced"},
                            {0.5, 2.5, false, ""},  // asked for once
                            {0.5, 0.5, false, ""},
                            {0.5, 0.5, false, ""},
                            {0.5, 0.5, false, ""},
                            {0.5, 1.2, false, ""},  // more than the kept-up lag: the count starts again
                            {0.5, 0.5, false, ""},
                            {0.5, 1.0, false, ""},
                            {0.5, 0.5, false, ""},
                            {0.5, 0.5, false, "full"},
                            {0.5, 0.5, false, ""},
                            {0.5, 1.6, false, "reduced"},
                        });
}

// Keeping up for `seconds` in batches of half a second, the last one's expected decision `last`.
std::vector<Batch> keptUpFor(double seconds, const char* last) {
    std::vector<Batch> batches(static_cast<std::size_t>(seconds / 0.5), Batch{0.5, 0.5, false, ""});
    batches.back().expected = last;
    return batches;
}

TEST(RecogniserLagPolicy, AFullSearchThatGaveWaySoonComesBackOnlyAfterKeepingUpTwiceAsLong) {
    RecogniserLagPolicy policy(maxLag, caughtUp);
    expectSteps(policy, {{0.5, 1.6, false, "reduced"}});
    expectSteps(policy, keptUpFor(2, "full"));
    // The full search falls behind again within 12 s of audio (six times the caught-up audio).
    expectSteps(policy, {{0.5, 0.5, false, ""}, {0.5, 1.6, false, "reduced"}});
    expectSteps(policy, keptUpFor(3.5, ""));
    expectSteps(policy, {{0.5, 0.5, false, "full"}});  // after 4 s
    expectSteps(policy, {{0.5, 1.6, false, "reduced"}});
    expectSteps(policy, keptUpFor(7.5, ""));
    expectSteps(policy, {{0.5, 0.5, false, "full"}});  // after 8 s
    // A full search that held for 12 s of audio gave way to a new load: the wait is the caught-up audio again.
    expectSteps(policy, keptUpFor(12, ""));
    expectSteps(policy, {{0.5, 1.6, false, "reduced"}});
    expectSteps(policy, keptUpFor(2, "full"));
}

TEST(RecogniserLagPolicy, TheWaitForTheFullSearchGrowsToAtMostTwentyFourTimesTheCaughtUpAudio) {
    RecogniserLagPolicy policy(maxLag, caughtUp);
    // Waits of 2, 4, 8, 16, 32 s, then 48 s however often it gives way.
    for (const double wait : {2.0, 4.0, 8.0, 16.0, 32.0, 48.0, 48.0}) {
        SCOPED_TRACE(wait);
        expectSteps(policy, {{0.5, 1.6, false, "reduced"}});
        expectSteps(policy, keptUpFor(wait, "full"));
    }
}

TEST(RecogniserLagPolicy, CaughtUpIsSaidAfterKeepingUpPastTheSkipWithTheSecondsLeftOutInTheStretch) {
    RecogniserLagPolicy policy(maxLag, caughtUp);
    expectSteps(policy, {{0.5, 1.2, false, ""}, {0.5, 1.2, true, "skip"}});
    policy.skipBegun();
    EXPECT_DOUBLE_EQ(policy.skipped(1.5, false), 1.5);
    EXPECT_DOUBLE_EQ(policy.skipped(2.0, true), 3.5);
    expectSteps(policy, {
                            {0.5, 0.5, false, ""},
                            {0.5, 0.5, false, ""},
                            {0.5, 1.2, false, ""},  // the count starts again
                            {0.5, 0.5, false, ""},
                            {1.0, 0.5, false, ""},
                            {0.5, 0.5, false, "caught-up:3.5"},
                            {0.5, 0.5, false, ""},
                        });
    // The next stretch counts from nothing.
    expectSteps(policy, {{0.5, 3.5, false, "skip reduced"}});
    policy.skipBegun();
    EXPECT_DOUBLE_EQ(policy.skipped(1.0, true), 1.0);
}

TEST(RecogniserLagPolicy, HeldAudioWaitsBeyondTheBoundOnlyWhileItIsUnheard) {
    // Eight seconds held while the recogniser got ready, none of it taken yet: the bound, the cheaper search and a
    // late sentence all lie beyond it, and the wait is said once.
    RecogniserLagPolicy policy(maxLag, caughtUp);
    policy.allowCatchUp(8);
    std::vector<Batch> batches;
    for (int i = 1; i <= 16; ++i) {
        batches.push_back({0.5, 0.5 * i, i % 4 == 0, i == 3 ? "held-waits" : ""});
    }
    batches.push_back({0.5, 8.5, false, ""});
    batches.push_back({0.5, 9.0, true, ""});
    batches.push_back({0.5, 9.6, false, "reduced"});
    batches.push_back({0.5, 11.1, false, "skip held-heard"});  // the skip is said instead
    expectSteps(policy, batches);
    // The skip left the held audio out: the plain bound holds after it.
    policy.skipBegun();
    policy.skipped(9, true);
    expectSteps(policy, {{0.5, 0.5, false, ""}, {0.5, 3.1, false, "skip"}});
}

TEST(RecogniserLagPolicy, TheHeldAudioAllowanceShrinksByWhatTheRecogniserTakes) {
    RecogniserLagPolicy policy(maxLag, caughtUp);
    policy.allowCatchUp(4);
    // What it has taken is what was fed since, less what still waits.
    expectSteps(policy, {
                            {1.0, 1.0, false, ""},
                            {1.0, 2.0, false, "held-waits"},
                            {1.0, 2.0, false, ""},            // 1 s taken: 3 s unheard
                            {1.0, 2.0, false, ""},            // 2 s taken: 2 s unheard, still said to wait
                            {1.0, 3.0, true, ""},             // a late sentence too lies beyond what is unheard
                            {1.0, 4.0, false, "reduced"},     // past half the bound beyond it
                            {1.0, 2.0, false, "held-heard"},  // all taken
                            {0.5, 1.2, true, "skip"},         // the plain kept-up lag again
                        });
}

TEST(RecogniserLagPolicy, ResetForgetsTheStretchTheSearchAndTheHeldAudio) {
    RecogniserLagPolicy policy(maxLag, caughtUp);
    policy.allowCatchUp(8);
    expectSteps(policy, {{0.5, 1.6, false, "held-waits"}, {0.5, 11.1, false, "skip reduced held-heard"}});
    policy.skipBegun();
    policy.skipped(4, true);
    policy.allowCatchUp(8);
    policy.reset();
    // Not behind, the full search, no held audio: keeping up says nothing for long, and falling behind is said anew.
    expectSteps(policy, {{2.0, 0.5, false, ""}, {2.0, 0.5, false, ""}, {0.5, 3.1, false, "skip reduced"}});
    policy.skipBegun();
    EXPECT_DOUBLE_EQ(policy.skipped(1, true), 1.0);
}

}  // namespace
}  // namespace lumenvale
