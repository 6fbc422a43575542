/*
 * Feeds SentencePipeline partial texts at hand-chosen times and checks how it sorts their
 * sentences. Those that have held for the stable time come back once as newlyFrozen, the other
 * finished ones as leading, and the unfinished rest as tail. Between calls the pipeline remembers
 * the frozen sentences and a clock for each open position, so the calls within a test depend on
 * their order. ingestFinal reads the frozen memory to leave out what was already delivered, and
 * reset forgets it.
 */
#include "Core/Caption/SentencePipeline.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

using Strings = std::vector<std::string>;

// Sentence cutting and freezing on, clause cutting off, the way the boundary engine drives the pipeline.
SentencePipeline::PartialResult partial(SentencePipeline& pipeline, const std::string& text, double now,
                                        bool cumulativePartials = false) {
    // The first three flags are sentence cutting, freezing and clause cutting, in that order. The
    // cap of 28 words is far above the length of the texts used here.
    return pipeline.ingestPartial(text, true, true, false, cumulativePartials, 28, BoundaryUnit::words, now);
}

// Even with a stable time of 0 a sentence needs a second sighting, because the first one only
// starts its clock.
TEST(SentencePipelineTests, FirstSightingNeverFreezes) {
    SentencePipeline pipeline(0.0);
    const auto result = partial(pipeline, "We left. It rained. And", 1000.0);
    EXPECT_TRUE(result.newlyFrozen.empty());
    EXPECT_EQ(result.leading, (Strings{"We left.", "It rained."}));
    EXPECT_EQ(result.tail, "And");
}

TEST(SentencePipelineTests, FreezesWhenHeldForTheStableTime) {
    SentencePipeline pipeline;  // 0.6 s
    partial(pipeline, "We left. It rained. And", 0.0);
    const auto second = partial(pipeline, "We left. It rained. And", 0.7);
    EXPECT_EQ(second.newlyFrozen, (Strings{"We left.", "It rained."}));
    EXPECT_TRUE(second.leading.empty());
    EXPECT_EQ(second.tail, "And");

    // The recogniser still repeats both frozen sentences, but neither is returned again; only the
    // tail moves on.
    const auto third = partial(pipeline, "We left. It rained. And then", 0.8);
    EXPECT_TRUE(third.newlyFrozen.empty());
    EXPECT_TRUE(third.leading.empty());
    EXPECT_EQ(third.tail, "And then");
}

// A sighting in between does not restart the clock. At 0.65 the sentences have held since 0.0;
// counted from 0.5 it would be only 0.15 s.
TEST(SentencePipelineTests, StableTimeCountsFromTheFirstSighting) {
    SentencePipeline pipeline;
    partial(pipeline, "We left. It rained. And", 0.0);
    EXPECT_TRUE(partial(pipeline, "We left. It rained. And", 0.5).newlyFrozen.empty());
    EXPECT_EQ(partial(pipeline, "We left. It rained. And", 0.65).newlyFrozen, (Strings{"We left.", "It rained."}));
}

TEST(SentencePipelineTests, FreezingStopsAtTheFirstUnstablePosition) {
    SentencePipeline pipeline;
    partial(pipeline, "We left. It rained. And", 0.0);
    // "It rained." has held for 1.0 s here, well past 0.6, but freezing takes sentences from the
    // front without gaps, so they come out in spoken order.
    const auto result = partial(pipeline, "We went. It rained. And", 1.0);
    EXPECT_TRUE(result.newlyFrozen.empty());
    EXPECT_EQ(result.leading, (Strings{"We went.", "It rained."}));
    // The changed first sentence restarted its clock; the second kept its own but waits behind the first.
    EXPECT_TRUE(partial(pipeline, "We went. It rained. And", 1.5).newlyFrozen.empty());
    EXPECT_EQ(partial(pipeline, "We went. It rained. And", 1.6).newlyFrozen, (Strings{"We went.", "It rained."}));
}

TEST(SentencePipelineTests, StabilityKeyKeepsTheClockAcrossPunctuationAndCase) {
    SentencePipeline pipeline;
    partial(pipeline, "Hello world. And", 0.0);
    // Both wordings have the key "hello world", so the clock runs on from 0.0. Holding for exactly
    // 0.6 s is enough, and the latest wording is the one that freezes.
    EXPECT_EQ(partial(pipeline, "hello, world! And", 0.6).newlyFrozen, (Strings{"hello, world!"}));

    SentencePipeline curly;
    partial(curly, "I don\u2019t. And", 0.0);
    // The curly apostrophe stays in the key while a dropped one leaves "dont", so the keys differ
    // and the clock restarts at 0.6.
    EXPECT_TRUE(partial(curly, "I dont. And", 0.6).newlyFrozen.empty());
}

TEST(SentencePipelineTests, SkipsSentencesFrozenEarlierInTheUtterance) {
    SentencePipeline pipeline(0.0);
    partial(pipeline, "We left. It rained. So", 0.0);
    ASSERT_EQ(partial(pipeline, "We left. It rained. So", 0.1).newlyFrozen.size(), 2u);

    // The recogniser dropped the first sentence from its hypothesis: one frozen sentence still overlaps.
    const auto shifted = partial(pipeline, "It rained. Then we ate. And", 0.2);
    EXPECT_TRUE(shifted.newlyFrozen.empty());
    EXPECT_EQ(shifted.leading, (Strings{"Then we ate."}));
    // "Then we ate." was first seen at 0.2 and freezes on this second sighting; "It rained." is
    // matched against the frozen memory and not delivered twice.
    EXPECT_EQ(partial(pipeline, "It rained. Then we ate. And", 0.3).newlyFrozen, (Strings{"Then we ate."}));
}

TEST(SentencePipelineTests, CumulativePartialsOverlapWithoutComparing) {
    SentencePipeline pipeline(0.0);
    partial(pipeline, "A one. B two. C", 0.0, true);
    ASSERT_EQ(partial(pipeline, "A one. B two. C", 0.1, true).newlyFrozen.size(), 2u);
    // Two sentences are frozen, so the first two of this partial are skipped by count although
    // their wording is new. "Z three." is a first sighting and stays in leading.
    const auto result = partial(pipeline, "X one. Y two. Z three. W", 0.2, true);
    EXPECT_TRUE(result.newlyFrozen.empty());
    EXPECT_EQ(result.leading, (Strings{"Z three."}));
}

// A final text has no live tail: its last piece is returned like the others. The second flag
// decides whether the frozen memory is consulted, the first whether the text is cut at all.
TEST(SentencePipelineTests, FinalSkipsFrozenSentencesOnlyWhenFreezing) {
    SentencePipeline pipeline(0.0);
    partial(pipeline, "We left. It", 0.0);
    ASSERT_EQ(partial(pipeline, "We left. It", 0.1).newlyFrozen, (Strings{"We left."}));

    EXPECT_EQ(pipeline.ingestFinal("We left. It rained.", true, true, false), (Strings{"It rained."}));
    EXPECT_EQ(pipeline.ingestFinal("We left. It rained.", true, false, false), (Strings{"We left.", "It rained."}));
    EXPECT_EQ(pipeline.ingestFinal("We left. It rained.", false, true, false), (Strings{"We left. It rained."}));
    EXPECT_TRUE(pipeline.ingestFinal("   ", true, true, false).empty());
    // Reading the memory changed nothing.
    EXPECT_EQ(pipeline.ingestFinal("We left. It rained.", true, true, false), (Strings{"It rained."}));
}

TEST(SentencePipelineTests, ShorterPartialShrinksPositionMemory) {
    SentencePipeline pipeline;
    partial(pipeline, "One here. Two here. Three here. And", 0.0);
    partial(pipeline, "One here. And", 0.3);
    // Position two reappears: its clock restarts at 0.4, so 0.9 is not enough while 1.0 is.
    partial(pipeline, "One here. Two here. And", 0.4);
    EXPECT_EQ(partial(pipeline, "One here. Two here. And", 0.9).newlyFrozen, (Strings{"One here."}));
    // "Two here." moved up a position when "One here." froze at 0.9, yet it kept its clock of 0.4.
    // A restart at 0.9 would leave it only 0.1 s.
    EXPECT_EQ(partial(pipeline, "One here. Two here. And", 1.0).newlyFrozen, (Strings{"Two here."}));
}

// With a stable time of 0 the second sighting would freeze "We left.", so each switched-off flag
// is what holds it back.
TEST(SentencePipelineTests, WithoutSegmentOrFreezeNothingFreezes) {
    SentencePipeline pipeline(0.0);
    partial(pipeline, "We left. It", 0.0);
    const auto unsegmented = pipeline.ingestPartial("  We left. It ", false, true, false, false, 28,
                                                    BoundaryUnit::words, 0.1);
    // Without cutting, the tail is the text exactly as passed in, outer blanks included.
    EXPECT_EQ(unsegmented, (SentencePipeline::PartialResult{{}, {}, "  We left. It "}));
    const auto unfrozen = pipeline.ingestPartial("We left. It", true, false, false, false, 28,
                                                 BoundaryUnit::words, 0.2);
    EXPECT_EQ(unfrozen, (SentencePipeline::PartialResult{{}, {"We left."}, "It"}));
}

TEST(SentencePipelineTests, ResetForgetsTheUtteranceButKeepsTheStableTime) {
    SentencePipeline pipeline(0.0);
    partial(pipeline, "We left. It", 0.0);
    ASSERT_EQ(partial(pipeline, "We left. It", 0.1).newlyFrozen.size(), 1u);
    pipeline.freezeStableSeconds = 0.25;
    pipeline.reset();
    EXPECT_EQ(pipeline.freezeStableSeconds, 0.25);
    // The sentence frozen before the reset is returned again, so the frozen memory is gone.
    EXPECT_EQ(pipeline.ingestFinal("We left.", true, true, false), (Strings{"We left."}));
    EXPECT_TRUE(partial(pipeline, "We left. It", 0.2).newlyFrozen.empty());
    // The new stable time of 0.25 applies: first seen at 0.2, due at 0.45.
    EXPECT_EQ(partial(pipeline, "We left. It", 0.45).newlyFrozen, (Strings{"We left."}));
}

}  // namespace
}  // namespace lumenvale
