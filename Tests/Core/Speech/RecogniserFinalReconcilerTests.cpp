/*
 * Checks how a recogniser's final result is weighed against the last partial one before it.
 * reconcile takes both candidates and an audio-time horizon, and either keeps the final, puts the
 * partial in its place or drops the final. Its outcome carries the text, the audio times and a
 * record giving the reasons and the next horizon. When the partial wins, writtenAsFinal gives it
 * the capitals and sentence ends of the final. The last tests cover the text measures on their
 * own, and the decision table sits right on several of their limits.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Speech/RecogniserFinalReconciler.hpp"
#include "Core/Speech/RecogniserText.hpp"

namespace lumenvale {
namespace {

using Decision = RecogniserFinalReconcileDecisionRecord::Decision;
using Reasons = std::vector<std::string>;

// The options a candidate carries by default. They lack the alternatives option, which reconcile
// reads from here and which changes the decision for a short collapsed final.
const std::vector<std::string> liveOptions = {"reporting.volatileResults", "reporting.fastResults",
                                              "attribute.audioTimeRange"};

// A constructor rather than an aggregate: GCC 12 at -O3 reports the aggregate form inside the case table below as
// maybe uninitialised.
struct Side {
    // Trailing values may be left out: {"Thanks."} has neither confidence nor times, and
    // {"Thanks.", 0.4} adds a confidence only. A missing confidence is not a low one, and the
    // first two table rows differ in just that.
    Side(std::string text, std::optional<double> minConfidence = std::nullopt, std::optional<double> start = std::nullopt,
         std::optional<double> end = std::nullopt)
        : text(std::move(text)), minConfidence(minConfidence), start(start), end(end) {}
    std::string text;
    std::optional<double> minConfidence;
    std::optional<double> start;
    std::optional<double> end;
};

// Builds a candidate from a Side, deriving the hash and word count with the same RecogniserText
// helpers the expectations use. Fields not set here keep their defaults.
RecogniserFinalReconcileCandidate candidate(const Side& side, bool isFinal,
                                            std::vector<std::string> options = liveOptions) {
    RecogniserFinalReconcileCandidate result;
    // The final comes one sequence number and half a second after the partial. The differing
    // numbers let the table show that the record takes its sequence from the final.
    result.sequence = isFinal ? 7 : 6;
    result.receivedAt = isFinal ? 1'700'000'010.5 : 1'700'000'010.0;
    result.isFinal = isFinal;
    result.text = side.text;
    result.textHash = RecogniserText::fnv1a64Hex(side.text);
    result.textPreview = side.text;
    result.wordCount = static_cast<std::int64_t>(RecogniserText::wordCount(side.text));
    result.minConfidence = side.minConfidence;
    // Average and minimum are the same, as they would be for a single run with a confidence, and
    // the run count below agrees with that.
    result.avgConfidence = side.minConfidence;
    result.confidenceRunCount = side.minConfidence ? 1 : 0;
    result.audioStartSeconds = side.start;
    result.audioEndSeconds = side.end;
    result.requestedSpeechOptions = std::move(options);
    return result;
}

TEST(RecogniserFinalReconciler, DecisionTable) {
    // One call of reconcile and what it must give. The horizon goes in and newHorizon comes out,
    // with nullopt meaning none. The reasons are compared as a list, so their order counts as
    // well.
    struct Case {
        const char* name;
        Side final;
        std::optional<Side> partial;
        std::optional<double> horizon;
        bool alternatives;
        Decision decision;
        Reasons reasons;
        std::optional<double> newHorizon;
    };
    // 39 characters. With " zzzz zzzzz" added the partial has 50, so 11 edits give 1 - 11/50 =
    // 0.78, which is not collapsed. One more z makes it 39/51, about 0.765: below 0.78, but still
    // above the 0.75 under which similarity counts as low, so that row has a single reason.
    const std::string longFinal = std::string(19, 'x') + " " + std::string(19, 'y');
    // Many rows come in pairs on either side of a limit. With a horizon of 10.0, a final ending at
    // 10.12 is dropped and one ending at 10.121 is judged. "abcd efg" against "abcd exy" has 2
    // edits in 8 characters, giving exactly 0.75, which is not low; "abcd xyz" has 3, giving
    // 0.625, which is. Keep such inputs in step with the limits, or a row stops testing its edge.
    const std::vector<Case> cases = {
        {"collapsed final without confidence is kept",
         {"Thanks."}, Side{"thanks for watching the whole show"}, std::nullopt, false, Decision::useFinal,
         {"finalCollapsedAgainstLastPartial", "finalLowSimilarityToLastPartial"}, std::nullopt},
        {"collapsed final with a low confidence gives way",
         {"Thanks.", 0.4}, Side{"thanks for watching the whole show"}, std::nullopt, false, Decision::useLastPartial,
         {"finalCollapsedAgainstLastPartial", "finalLowSimilarityToLastPartial"}, std::nullopt},
        {"low confidence is inclusive at 0.5",
         {"Thanks.", 0.5}, Side{"thanks for watching the whole show"}, std::nullopt, false, Decision::useLastPartial,
         {"finalCollapsedAgainstLastPartial", "finalLowSimilarityToLastPartial"}, std::nullopt},
        {"collapsed short final in alternatives mode gives way",
         {"Thanks."}, Side{"thanks for watching the whole show"}, std::nullopt, true, Decision::useLastPartial,
         {"finalCollapsedAgainstLastPartial", "finalLowSimilarityToLastPartial", "alternativeTranscriptionsMode"},
         std::nullopt},
        {"punctuation-only final is dropped without a partial",
         {"..."}, std::nullopt, std::nullopt, false, Decision::dropSuppressedFinal,
         {"finalPunctuationOnly", "dropPunctuationOnlyFinal"}, std::nullopt},
        {"punctuation-only drop passes the horizon through",
         {"?!"}, Side{"hello there friend"}, 5.0, false, Decision::dropSuppressedFinal,
         {"finalPunctuationOnly", "dropPunctuationOnlyFinal"}, 5.0},
        {"garbled final with a long punctuation run gives way",
         {"a?!"}, Side{"hello there friend"}, std::nullopt, false, Decision::useLastPartial,
         {"finalLooksGarbled", "finalLongPunctuationRun", "finalLowSimilarityToLastPartial"}, std::nullopt},
        {"a one-word partial is not usable",
         {"a?!"}, Side{"abcdef"}, std::nullopt, false, Decision::useFinal,
         {"finalLooksGarbled", "finalLongPunctuationRun", "finalLowSimilarityToLastPartial"}, std::nullopt},
        {"final ending at the horizon's tolerance is dropped",
         {"and more", std::nullopt, 9.5, 10.12}, Side{"hello there friend"}, 10.0, false,
         Decision::dropSuppressedFinal, {"insideLastPartialReplacementWindow"}, 10.0},
        {"final ending past the tolerance is judged",
         {"and more", std::nullopt, 9.5, 10.121}, std::nullopt, 10.0, false, Decision::useFinal, {"noLastPartial"},
         std::nullopt},
        {"matching final is accepted",
         {"Hello there, friend."}, Side{"hello there friend"}, std::nullopt, false, Decision::useFinal,
         {"finalAccepted"}, std::nullopt},
        {"junk start counts with an extremely low confidence (0.05 inclusive)",
         {"-hello", 0.05}, Side{"hello there"}, std::nullopt, false, Decision::useLastPartial,
         {"finalStartsWithJunkPunctuation", "finalLowSimilarityToLastPartial", "finalExtremelyLowConfidence",
          "finalVeryLowConfidence"},
         std::nullopt},
        {"junk start alone decides nothing",
         {"-hello", 0.3}, Side{"hello there"}, std::nullopt, false, Decision::useFinal,
         {"finalStartsWithJunkPunctuation", "finalLowSimilarityToLastPartial"}, std::nullopt},
        {"very low confidence (0.12 inclusive) on a short final gives way",
         {"hello", 0.12}, Side{"hello there friend"}, std::nullopt, false, Decision::useLastPartial,
         {"finalLowSimilarityToLastPartial", "finalVeryLowConfidence"}, std::nullopt},
        {"repeated opening token counts with an extremely low confidence",
         {"the the the end", 0.01}, Side{"the end of the day"}, std::nullopt, false, Decision::useLastPartial,
         {"finalRepeatedOpeningToken", "finalLowSimilarityToLastPartial", "finalExtremelyLowConfidence",
          "finalVeryLowConfidence"},
         std::nullopt},
        {"similarity 0.75 is not low",
         {"abcd efg", 0.01}, Side{"abcd exy"}, std::nullopt, false, Decision::useFinal,
         {"finalExtremelyLowConfidence", "finalVeryLowConfidence"}, std::nullopt},
        {"similarity below 0.75 with an extremely low confidence gives way",
         {"abcd efg", 0.01}, Side{"abcd xyz"}, std::nullopt, false, Decision::useLastPartial,
         {"finalLowSimilarityToLastPartial", "finalExtremelyLowConfidence", "finalVeryLowConfidence"}, std::nullopt},
        {"similarity 0.78 is not collapsed",
         {longFinal, 0.4}, Side{longFinal + " zzzz zzzzz"}, std::nullopt, false, Decision::useFinal,
         {"finalAccepted"}, std::nullopt},
        {"similarity below 0.78 is collapsed",
         {longFinal, 0.4}, Side{longFinal + " zzzz zzzzzz"}, std::nullopt, false, Decision::useLastPartial,
         {"finalCollapsedAgainstLastPartial"}, std::nullopt},
        {"a partial ending 0.2 s after the final sets no horizon",
         {"Thanks.", 0.4, 9.0, 10.0}, Side{"thanks for watching the whole show", std::nullopt, 8.0, 10.2},
         std::nullopt, false, Decision::useLastPartial,
         {"finalCollapsedAgainstLastPartial", "finalLowSimilarityToLastPartial"}, std::nullopt},
        {"a partial ending further on suppresses following fragments",
         {"Thanks.", 0.4, 9.0, 10.0}, Side{"thanks for watching the whole show", std::nullopt, 8.0, 10.25},
         std::nullopt, false, Decision::useLastPartial,
         {"finalCollapsedAgainstLastPartial", "finalLowSimilarityToLastPartial", "suppressFollowingFinalFragments"},
         10.25},
    };
    for (const auto& c : cases) {
        // Names the row in any failure below, since all the rows share the same lines.
        SCOPED_TRACE(c.name);
        auto options = liveOptions;
        // Both candidates get the option, placed between the two reporting options and the
        // attribute one.
        if (c.alternatives) options.insert(options.begin() + 2, "reporting.alternativeTranscriptions");
        const auto final = candidate(c.final, true, options);
        const auto partial = c.partial ? std::optional(candidate(*c.partial, false, options)) : std::nullopt;
        const auto outcome = RecogniserFinalReconciler::reconcile(final, partial, c.horizon);
        EXPECT_EQ(outcome.record.decision, c.decision);
        EXPECT_EQ(outcome.record.reasons, c.reasons);
        // Covers the three fates of a horizon: a dropped final hands it on unchanged, a judged
        // final clears it, and a partial that ends well after the final it replaces sets a new one
        // at its own end, as in the row with 10.25.
        EXPECT_EQ(outcome.record.suppressedFinalsUntilAudioTime, c.newHorizon);
        EXPECT_EQ(outcome.record.alternativeTranscriptionsRequested, c.alternatives);
        EXPECT_EQ(outcome.record.final, final);
        EXPECT_EQ(outcome.record.lastPartial, partial);
        EXPECT_EQ(outcome.record.sequence, 7);
        EXPECT_EQ(outcome.record.shouldKeepFinalWordTimings, outcome.shouldKeepFinalWordTimings);
        // A preferred partial is written as the final writes the words they share (its own test below).
        const std::string expectedText =
            c.decision == Decision::useFinal ? c.final.text
            : c.decision == Decision::useLastPartial
                ? RecogniserFinalReconciler::writtenAsFinal(c.partial->text, c.final.text).text
                : std::string();
        // The expected text for a preferred partial comes from writtenAsFinal itself, so this
        // shows only that reconcile uses that function; the spelling is pinned by a later test. A
        // dropped final gives an empty text.
        EXPECT_EQ(outcome.text, expectedText);
        EXPECT_EQ(outcome.shouldKeepFinalWordTimings, c.decision == Decision::useFinal);
        EXPECT_EQ(outcome.record.outputTextHash, RecogniserText::fnv1a64Hex(expectedText));
        EXPECT_EQ(outcome.record.outputWordCount, static_cast<std::int64_t>(RecogniserText::wordCount(expectedText)));
        // A drop is decided before the two texts are compared, so similarity and word ratio are
        // absent even when there is a partial, as in the "?!" row. Without a partial there is
        // nothing to measure against.
        const bool measured = c.decision != Decision::dropSuppressedFinal && partial.has_value();
        EXPECT_EQ(outcome.record.finalLastPartialSimilarity.has_value(), measured);
        EXPECT_EQ(outcome.record.finalToLastPartialWordRatio.has_value(), measured);
    }
}

TEST(RecogniserFinalReconciler, SelectedTimesFollowTheChosenText) {
    // The confidence of 0.4 is what lets the partial win in the first two calls; without it this
    // collapsed final would be kept.
    const auto final = candidate({"Thanks.", 0.4, 9.0, 10.0}, true);
    // The partial's own times when it has them.
    auto outcome = RecogniserFinalReconciler::reconcile(
        final, candidate({"thanks for watching the whole show", std::nullopt, 7.5, 10.1}, false), std::nullopt);
    EXPECT_EQ(outcome.selectedAudioStartSeconds, 7.5);
    EXPECT_EQ(outcome.selectedAudioEndSeconds, 10.1);
    // The final has one word and the partial six.
    EXPECT_DOUBLE_EQ(*outcome.record.finalToLastPartialWordRatio, 1.0 / 6.0);
    // Otherwise the final's.
    outcome = RecogniserFinalReconciler::reconcile(final, candidate({"thanks for watching the whole show"}, false),
                                                   std::nullopt);
    // Checked again because the fallback to the final's times matters only if the partial's text
    // was the one chosen.
    EXPECT_EQ(outcome.record.decision, Decision::useLastPartial);
    EXPECT_EQ(outcome.selectedAudioStartSeconds, 9.0);
    EXPECT_EQ(outcome.selectedAudioEndSeconds, 10.0);
    // A kept final keeps its own times.
    outcome = RecogniserFinalReconciler::reconcile(candidate({"Thanks.", std::nullopt, 9.0, 10.0}, true), std::nullopt,
                                                   std::nullopt);
    // Here the final has no confidence and no partial stands against it, so text and times both
    // come from the final.
    EXPECT_EQ(outcome.selectedAudioStartSeconds, 9.0);
    EXPECT_EQ(outcome.selectedAudioEndSeconds, 10.0);
}

// The last partial taken over a final is written with the final's capitals and sentence ends where their words
// agree, and its words know which final words give their times.
TEST(RecogniserFinalReconciler, ThePreferredPartialKeepsTheFinalsSentenceEnds) {
    using Agreeing = std::vector<std::optional<std::size_t>>;
    // The agreeing list has one entry for each word of the partial: the index of the final word
    // that matches it, or nothing. The indexes count the words of the final, so they can skip.
    struct Case {
        const char* partial;
        const char* final;
        const char* written;
        Agreeing agreeing;
    };
    // In the "thank you" row, words 0 and 1 match and keep the stop after "you". The partial's
    // "for" does not match "Four", so it gets no index and final word 2 is passed over, while
    // "coming" and "today" take 3 and 4. The last two words have no partner, yet the closing
    // question mark still goes to the very end. Text written without spaces, as in the last row,
    // counts as one word.
    const Case cases[] = {
        {"thanks for watching the whole show", "Thanks.", "Thanks for watching the whole show.",
         {0, {}, {}, {}, {}, {}}},
        // A sentence the final ended inside keeps its stop; final words the partial lacks are skipped.
        {"my brother like also today i", "My brother like. Also today I.", "My brother like. Also today I.",
         {0, 1, 2, 3, 4, 5}},
        {"thank you for coming today and i", "Thank you. Four coming today?", "Thank you. for coming today and i?",
         {0, 1, {}, 3, 4, {}, {}}},
        // The capital the final opens with belongs to the partial's opening only.
        {"but to you the things i learned", "The things I learned.", "but to you the things I learned.",
         {{}, {}, {}, 0, 1, 2, 3}},
        // A final cut in running speech has no end to keep; a partial already ending its text gets none.
        {"and then we left the", "And then we", "And then we left the", {0, 1, 2, {}, {}}},
        {"is it you?", "Is it me.", "Is it you?", {0, 1, {}}},
        // A garbled ending is no sentence's end.
        {"hello there friend", "a?!", "hello there friend", {{}, {}, {}}},
        // Endings join as written: a comma gives way to the stop, an ellipsis or a stop inside quotes comes whole,
        // and a closing mark both have is written once.
        {"and the river,", "And the river.", "And the river.", {0, 1, 2}},
        {"we waited, then", "We waited... Then", "We waited... Then", {0, 1, 2}},
        {"so we waited;", "So we waited...", "So we waited...", {0, 1, 2}},
        {"he said \"go", "He said \"go.\"", "He said \"go.\"", {0, 1, 2}},
        {"he said \"go\"", "He said \"go.\"", "He said \"go.\"", {0, 1, 2}},
        {"he left (quietly)", "He left quietly.", "He left (quietly).", {0, 1, 2}},
        {"\u6211\u4eec\u8d70\u4e86\uff0c", "\u6211\u4eec\u8d70\u4e86\u3002", "\u6211\u4eec\u8d70\u4e86\u3002", {0}},
    };
    for (const auto& c : cases) {
        const auto written = RecogniserFinalReconciler::writtenAsFinal(c.partial, c.final);
        EXPECT_EQ(written.text, c.written) << c.partial;
        EXPECT_EQ(written.agreeingFinalWords, c.agreeing) << c.partial;
    }

    // The same rewriting seen through reconcile, which has to pass on both the text and the word
    // matches, and build the record's preview from the rewritten text and not from the raw
    // partial.
    const auto outcome = RecogniserFinalReconciler::reconcile(candidate({"Thanks.", 0.4, 9.0, 10.0}, true),
                                                              candidate({"thanks for watching the whole show"}, false),
                                                              std::nullopt);
    ASSERT_EQ(outcome.record.decision, Decision::useLastPartial);
    EXPECT_EQ(outcome.text, "Thanks for watching the whole show.");
    EXPECT_EQ(outcome.agreeingFinalWords, (Agreeing{0, {}, {}, {}, {}, {}}));
    EXPECT_EQ(outcome.record.outputTextPreview, outcome.text);
}

TEST(RecogniserFinalReconciler, DropRecordDescribesTheEmptyOutput) {
    const auto outcome =
        RecogniserFinalReconciler::reconcile(candidate({"..."}, true), candidate({"hello there"}, false), std::nullopt);
    const auto json = outcome.record.toJSON();
    EXPECT_EQ(json["decision"], "dropSuppressedFinal");
    // The hash of an empty text is still written: with no bytes to mix in, FNV-1a returns its
    // starting value.
    EXPECT_EQ(json["outputTextHash"], "cbf29ce484222325");
    EXPECT_EQ(json["outputTextPreview"], "");
    EXPECT_EQ(json["outputCharacterCount"], 0);
    EXPECT_EQ(json["outputWordCount"], 0);
    // Values that were never measured leave no key behind, whereas the counts above are real zeros
    // and are written.
    EXPECT_FALSE(json.contains("finalLastPartialSimilarity"));
    EXPECT_FALSE(json.contains("finalToLastPartialWordRatio"));
    EXPECT_FALSE(json.contains("suppressedFinalsUntilAudioTime"));
    EXPECT_FALSE(outcome.record.shouldKeepFinalWordTimings);

    const auto noPartial =
        RecogniserFinalReconciler::reconcile(candidate({"Hello."}, true), std::nullopt, std::nullopt);
    EXPECT_FALSE(noPartial.record.toJSON().contains("lastPartial"));
    // With nothing to compare against, this is the only reason given, and the final is kept along
    // with its word timings.
    EXPECT_EQ(noPartial.record.reasons, Reasons{"noLastPartial"});
    EXPECT_TRUE(noPartial.shouldKeepFinalWordTimings);
}

TEST(RecogniserFinalReconciler, OutputPreviewIsCutWithThreeFullStops) {
    const std::string text(221, 'a');
    const auto outcome = RecogniserFinalReconciler::reconcile(candidate({text}, true), std::nullopt, std::nullopt);
    // The limit applies to the text that is kept, and the marker comes on top, so a cut preview is
    // longer than 220. The number in the marker is what was removed: 221 - 220 = 1.
    EXPECT_EQ(outcome.record.outputTextPreview, std::string(220, 'a') + "...<truncated 1 chars>");
    EXPECT_EQ(outcome.record.outputCharacterCount, 221);
    EXPECT_EQ(RecogniserFinalReconciler::truncatedWithFullStops(std::string(230, 'b'), 220),
              std::string(220, 'b') + "...<truncated 10 chars>");
    // Text exactly at the limit is left whole, without a marker.
    EXPECT_EQ(RecogniserFinalReconciler::truncatedWithFullStops(std::string(220, 'b'), 220), std::string(220, 'b'));
}

TEST(RecogniserFinalReconciler, TextMeasures) {
    // Punctuation goes, runs of spaces become one, the ends are trimmed and case is folded, so
    // that two texts differing only in these compare as equal. The next line shows that this is
    // not limited to ASCII letters.
    EXPECT_EQ(RecogniserFinalReconciler::normalized("Hello,  world!"), "hello world");
    EXPECT_EQ(RecogniserFinalReconciler::normalized("  Ça   VA? 你好 "), "ça va 你好");
    EXPECT_TRUE(RecogniserFinalReconciler::isPunctuationOnly("?!"));
    // Blank text is not punctuation, so it does not meet the rule that drops punctuation-only
    // finals.
    EXPECT_FALSE(RecogniserFinalReconciler::isPunctuationOnly("   "));
    EXPECT_FALSE(RecogniserFinalReconciler::isPunctuationOnly("a."));
    // Spaces are left out of the count: two marks among three remaining characters.
    EXPECT_EQ(RecogniserFinalReconciler::punctuationRatio("a ?!"), 2.0 / 3.0);
    // With only white space there is nothing to divide by, so the answer is no value instead of
    // zero.
    EXPECT_EQ(RecogniserFinalReconciler::punctuationRatio(" \t"), std::nullopt);
    // Two marks side by side already make a long run; marks with letters or spaces between them do
    // not add up.
    EXPECT_TRUE(RecogniserFinalReconciler::hasLongPunctuationRun("wait.."));
    EXPECT_FALSE(RecogniserFinalReconciler::hasLongPunctuationRun("yes, no. maybe"));
    // It takes three equal words at the start, compared without regard to case; two are not
    // enough, since people do say a word twice.
    EXPECT_TRUE(RecogniserFinalReconciler::hasRepeatedOpeningToken("The the THE end"));
    EXPECT_FALSE(RecogniserFinalReconciler::hasRepeatedOpeningToken("the the end"));
    // Letters and digits of any script count, here a, 1, é and 你, while the space and the marks do
    // not.
    EXPECT_EQ(RecogniserFinalReconciler::usefulScalarCount("a1 é, 你!"), 4u);
    // The three edits are k to s, e to i, and a g added at the end.
    EXPECT_EQ(RecogniserFinalReconciler::levenshteinDistance("kitten", "sitting"), 3u);
    // Canonically equivalent characters are equal: precomposed and decomposed é.
    EXPECT_EQ(RecogniserFinalReconciler::levenshteinDistance("caf\u00e9", "cafe\u0301"), 0u);
    // Two empty texts have no length to divide by, so they are defined as fully alike, while an
    // empty text against a non-empty one shares nothing.
    EXPECT_EQ(RecogniserFinalReconciler::normalizedSimilarity("", ""), 1.0);
    EXPECT_EQ(RecogniserFinalReconciler::normalizedSimilarity("", "a"), 0.0);
    EXPECT_EQ(RecogniserFinalReconciler::normalizedSimilarity("a", "!"), 0.0);
    // Only the first 240 characters take part.
    EXPECT_EQ(RecogniserFinalReconciler::normalizedSimilarity(std::string(240, 'a') + "bbb", std::string(240, 'a')),
              1.0);
}

}  // namespace
}  // namespace lumenvale
