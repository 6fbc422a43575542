/*
 * These tests feed partial and final recogniser texts to the boundary engine and check how each is
 * divided. Complete sentences at the front are "leading" until they are frozen into hard pieces,
 * and the unfinished rest is the tail. Soft pieces are clauses reported in addition, without
 * removing anything from the other parts. Freezing needs agreement between successive partials, so
 * the engine keeps state between calls and their order and times matter. The context passed with
 * each call switches these steps on or off.
 */
#include "Core/Caption/HeuristicBoundaryEngine.hpp"

#include <gtest/gtest.h>

#include "Tests/Support/NumberedWords.hpp"

namespace lumenvale {
namespace {

using testing::numberedWords;
using Strings = std::vector<std::string>;

// Keeps the order of the reasons, since the tests compare that order as well as the values.
std::vector<std::string> diagnosticValues(const BoundaryDecision& decision) {
    std::vector<std::string> values;
    for (const BoundaryReason& reason : decision.reasons) values.push_back(reason.diagnosticValue());
    return values;
}

// Cutting on, freezing asked for, a recogniser that leaves segmentation to us, no clause-level leading sentences.
BoundaryContext replayContext(double freezeStableSeconds = 0.0) {
    BoundaryContext context;
    context.segment = true;
    context.freeze = true;
    context.clauseLevel = false;
    context.freezeStableSeconds = freezeStableSeconds;
    return context;
}

// With freezing off, finished sentences stay in leading, so one partial is enough to examine how a
// text is cut.
BoundaryContext noFreezeContext() {
    BoundaryContext context = replayContext();
    context.freeze = false;
    return context;
}

TEST(HeuristicBoundaryEngineTests, WithoutSegmentTheTextIsTheTail) {
    HeuristicBoundaryEngine engine;
    BoundaryContext context = replayContext();
    context.segment = false;
    context.clauseLevel = true;
    // The text is sent twice because repetition is what would normally freeze its first sentence.
    // With segment off it stays whole, and the clause setting has no effect either.
    engine.ingestPartial("We left, all of us. It rained", context, 0.0);
    const BoundaryDecision decision = engine.ingestPartial("We left, all of us. It rained", context, 1.0);
    // The fields are, in order, soft pieces, hard pieces, leading, tail and reasons.
    EXPECT_EQ(decision, (BoundaryDecision{{}, {}, {}, "We left, all of us. It rained", {}}));
    EXPECT_FALSE(context.shouldFreeze());
}

TEST(HeuristicBoundaryEngineTests, SelfSegmentingRecogniserFreezesOnlyWithEarlyCut) {
    // A recogniser that segments its own output has its sentences cut for display, but however
    // often the partial repeats, none is frozen unless earlyCutSelfSegmenting is set.
    BoundaryContext context = replayContext();
    context.caps.selfSegments = true;
    HeuristicBoundaryEngine engine;
    for (double now : {0.0, 1.0, 2.0}) {
        const BoundaryDecision decision = engine.ingestPartial("We left. It rained. And", context, now);
        EXPECT_TRUE(decision.hardPieces.empty());
        EXPECT_EQ(decision.leading, (Strings{"We left.", "It rained."}));
        EXPECT_EQ(diagnosticValues(decision), (Strings{"punctuation:."}));
    }

    context.earlyCutSelfSegmenting = true;
    // A new engine starts without earlier partials, so the agreement seen below comes from these
    // two calls alone.
    HeuristicBoundaryEngine earlyCut;
    earlyCut.ingestPartial("We left. It rained. And", context, 0.0);
    const BoundaryDecision decision = earlyCut.ingestPartial("We left. It rained. And", context, 1.0);
    EXPECT_EQ(decision.newlyFrozen(), (Strings{"We left.", "It rained."}));
    EXPECT_EQ(diagnosticValues(decision), (Strings{"localAgreement", "punctuation:."}));
}

TEST(HeuristicBoundaryEngineTests, ShortClauseIsNoSoftPiece) {
    HeuristicBoundaryEngine engine;
    // "Hello there," has only two words and is not offered as a soft piece, while the three-word
    // "After the rain," in a later test is. The comma therefore gives no reason either.
    const BoundaryDecision decision = engine.ingestPartial("Hello there, how are you? I am", noFreezeContext(), 0.0);
    EXPECT_EQ(decision, (BoundaryDecision{{}, {}, {"Hello there, how are you?"}, "I am",
                                          {BoundaryReason::punctuation("?")}}));
}

TEST(HeuristicBoundaryEngineTests, ClauseOfTheOpenTailIsASoftPiece) {
    HeuristicBoundaryEngine engine;
    const BoundaryDecision decision = engine.ingestPartial("I went to the store, and then I", noFreezeContext(), 0.0);
    // The clause is reported as a soft piece, yet the tail still holds the full text, so joining
    // the two would repeat words.
    EXPECT_EQ(decision, (BoundaryDecision{{"I went to the store,"}, {}, {}, "I went to the store, and then I",
                                          {BoundaryReason::clausePunctuation(",")}}));
}

TEST(HeuristicBoundaryEngineTests, ClausesInsideALeadingSentenceAreSoftPieces) {
    HeuristicBoundaryEngine engine;
    const BoundaryDecision decision = engine.ingestPartial("After the rain, we went out. And", noFreezeContext(), 0.0);
    // The sentence is split into clauses here but stays whole in leading.
    EXPECT_EQ(decision.softPieces, (Strings{"After the rain,", "we went out."}));
    EXPECT_EQ(decision.leading, (Strings{"After the rain, we went out."}));
    EXPECT_EQ(diagnosticValues(decision), (Strings{"clausePunctuation:,", "punctuation:."}));

    // The same text with softClauseLevel off shows that the pieces depend on that setting, not on
    // the text.
    BoundaryContext noSoft = noFreezeContext();
    noSoft.softClauseLevel = false;
    EXPECT_TRUE(engine.ingestPartial("After the rain, we went out. And", noSoft, 0.0).softPieces.empty());
}

TEST(HeuristicBoundaryEngineTests, ClauseLevelLeadingSentencesGiveClauseReasons) {
    HeuristicBoundaryEngine engine;
    BoundaryContext context = noFreezeContext();
    context.clauseLevel = true;
    // With clauseLevel on, the comma cuts the leading list itself, so there is nothing left to
    // report as soft pieces.
    const BoundaryDecision decision = engine.ingestPartial("I went home, then I slept. And", context, 0.0);
    EXPECT_TRUE(decision.softPieces.empty());
    EXPECT_EQ(decision.leading, (Strings{"I went home,", "then I slept."}));
    EXPECT_EQ(diagnosticValues(decision), (Strings{"clausePunctuation:,", "punctuation:."}));
}

TEST(HeuristicBoundaryEngineTests, ReasonsListAgreementThenSoftThenSettledWithoutRepeats) {
    HeuristicBoundaryEngine engine;
    // Between the two partials only the third sentence changes. The first two agree and freeze,
    // while "Why not?" is new and stays in leading. Two sentences end in a full stop, but its
    // reason is listed once.
    engine.ingestPartial("We left. It rained. Why? So", replayContext(), 0.0);
    const BoundaryDecision decision = engine.ingestPartial("We left. It rained. Why not? So", replayContext(), 0.1);
    EXPECT_TRUE(decision.softPieces.empty());
    EXPECT_EQ(decision.hardPieces, (Strings{"We left.", "It rained."}));
    EXPECT_EQ(decision.leading, (Strings{"Why not?"}));
    EXPECT_EQ(diagnosticValues(decision), (Strings{"localAgreement", "punctuation:.", "punctuation:?"}));
}

TEST(HeuristicBoundaryEngineTests, StableTimeComesFromTheContext) {
    // The engine is built with a stable time of 0, which the context's 0.5 replaces on the first
    // call. The limit is inclusive: 0.4 seconds is too short and exactly 0.5 is enough.
    HeuristicBoundaryEngine engine(0.0);
    const BoundaryContext context = replayContext(0.5);
    engine.ingestPartial("We left. And", context, 0.0);
    EXPECT_TRUE(engine.ingestPartial("We left. And", context, 0.4).hardPieces.empty());
    EXPECT_EQ(engine.pipeline().freezeStableSeconds, 0.5);
    EXPECT_EQ(engine.ingestPartial("We left. And", context, 0.5).hardPieces, (Strings{"We left."}));
}

TEST(HeuristicBoundaryEngineTests, FinalSettlesWhatPartialsDidNotFreeze) {
    HeuristicBoundaryEngine engine;
    // A final needs no agreement: everything becomes hard pieces, even "See you" without an end
    // mark, and the tail is empty.
    const BoundaryDecision fresh = engine.ingestFinal("Good morning. See you", replayContext());
    EXPECT_EQ(fresh, (BoundaryDecision{{}, {"Good morning.", "See you"}, {}, "",
                                       {BoundaryReason::engineFinal(), BoundaryReason::punctuation(".")}}));

    engine.ingestPartial("Good morning. See you. Bye", replayContext(), 0.0);
    ASSERT_EQ(engine.ingestPartial("Good morning. See you. Bye", replayContext(), 0.1).hardPieces.size(), 2u);
    // Both sentences were already frozen by the repeated partial, so the final has nothing to add
    // and no sentence is delivered twice.
    const BoundaryDecision rest = engine.ingestFinal("Good morning. See you.", replayContext());
    EXPECT_EQ(rest, BoundaryDecision{});

    // After a reset nothing counts as frozen, so the same final yields both sentences again.
    engine.reset();
    EXPECT_EQ(engine.ingestFinal("Good morning. See you.", replayContext()).hardPieces,
              (Strings{"Good morning.", "See you."}));
}

TEST(HeuristicBoundaryEngineTests, LongUnpunctuatedChunkGivesLengthReason) {
    HeuristicBoundaryEngine engine;
    // Of 37 words without punctuation, the first 28 are cut off and the other 9 stay in the tail.
    const BoundaryDecision words = engine.ingestPartial(numberedWords(37), noFreezeContext(), 0.0);
    EXPECT_EQ(words.leading, (Strings{numberedWords(28)}));
    EXPECT_EQ(words.tail, "w29 w30 w31 w32 w33 w34 w35 w36 w37");
    EXPECT_TRUE(words.softPieces.empty());
    EXPECT_EQ(diagnosticValues(words), (Strings{"maxWords:28"}));

    // When counting characters, a Latin word still counts as one unit: the limit of 48 cuts after
    // 48 words, not 48 letters. Only the label of the reason changes.
    BoundaryContext characters = noFreezeContext();
    characters.boundaryUnit = BoundaryUnit::characters;
    characters.maxUnpunctuatedWords = 48;
    const BoundaryDecision latin = engine.ingestPartial(numberedWords(60), characters, 0.0);
    EXPECT_EQ(latin.leading, (Strings{numberedWords(48)}));
    EXPECT_EQ(diagnosticValues(latin), (Strings{"maxCharacters:48"}));
}

TEST(HeuristicBoundaryEngineTests, FullWidthMarksGiveTheirOwnReasons) {
    HeuristicBoundaryEngine engine;
    BoundaryContext context = noFreezeContext();
    context.boundaryUnit = BoundaryUnit::characters;
    context.maxUnpunctuatedWords = 48;
    const BoundaryDecision decision = engine.ingestPartial("你好，世界。「走吧！」我们", context, 0.0);
    // The closing bracket stays with the sentence it ends, and the reason names the mark before
    // it. Only the first sentence has a clause mark inside, so only that one gives soft pieces.
    EXPECT_EQ(decision.leading, (Strings{"你好，世界。", "「走吧！」"}));
    EXPECT_EQ(decision.softPieces, (Strings{"你好，", "世界。"}));
    EXPECT_EQ(decision.tail, "我们");
    EXPECT_EQ(diagnosticValues(decision), (Strings{"clausePunctuation:，", "punctuation:。", "punctuation:！"}));
}

TEST(HeuristicBoundaryEngineTests, TerminalSkipsClosingCharacters) {
    // Outer whitespace is trimmed first, then closing quotes and brackets are skipped from the
    // end. A space reached after that is returned as it is, as in the third case, and there is no
    // result if nothing remains.
    EXPECT_EQ(HeuristicBoundaryEngine::boundaryTerminal(" He said \"stop.\") "), ".");
    EXPECT_EQ(HeuristicBoundaryEngine::boundaryTerminal("「走吧！」"), "！");
    EXPECT_EQ(HeuristicBoundaryEngine::boundaryTerminal("abc \""), " ");
    EXPECT_EQ(HeuristicBoundaryEngine::boundaryTerminal(" \"') "), std::nullopt);
    EXPECT_EQ(HeuristicBoundaryEngine::boundaryTerminal(""), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
