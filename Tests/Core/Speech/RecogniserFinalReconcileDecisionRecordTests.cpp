/*
 * Checks the JSON form of a reconcile decision: its key order, the leaving out of absent values,
 * the round trip and the refusal of malformed input. The tests start from one sample record,
 * encode it with toJSON and Json::encodeCompact, and read it back with fromJSON. Equality with the
 * starting record shows that no compared field is lost on the way.
 */
#include <gtest/gtest.h>

#include "Core/Runtime/Json/Json.hpp"
#include "Core/Speech/RecogniserFinalReconcileDecisionRecord.hpp"

namespace lumenvale {
namespace {

// Fills the optional fields of the record, so that the tests can clear them one by one. The output
// figures are written by hand and not computed: "thanks for watching" has 19 characters and 3
// words.
RecogniserFinalReconcileDecisionRecord sampleRecord() {
    RecogniserFinalReconcileCandidate final;
    final.sequence = 4;
    final.receivedAt = 1700000012.25;
    final.isFinal = true;
    final.text = "Thanks.";
    final.textHash = "0123456789abcdef";
    final.textPreview = "Thanks.";
    final.characterCount = 7;
    final.wordCount = 1;
    final.runCount = 1;
    final.timedRunCount = 1;
    final.audioStartSeconds = 9.0;
    final.audioEndSeconds = 10.0;
    final.latestAudioTimeSeconds = 10.5;
    final.requestedSpeechOptions = {"reporting.volatileResults"};

    RecogniserFinalReconcileDecisionRecord record;
    record.sequence = 4;
    record.receivedAt = 1700000012.25;
    record.decision = RecogniserFinalReconcileDecisionRecord::Decision::useLastPartial;
    record.reasons = {"finalCollapsedAgainstLastPartial"};
    record.final = final;
    // The partial starts as a copy of the final, so its text and hash are the final's too; the
    // sequence, the final flag and the confidences are what set them apart.
    auto partial = final;
    partial.sequence = 3;
    partial.isFinal = false;
    partial.minConfidence = 0.5;
    partial.avgConfidence = 0.75;
    record.lastPartial = partial;
    record.outputTextHash = "fedcba9876543210";
    record.outputTextPreview = "thanks for watching";
    record.outputCharacterCount = 19;
    record.outputWordCount = 3;
    record.finalLastPartialSimilarity = 0.25;
    // A third has no exact binary or short decimal form, so the round trip also shows that doubles
    // are printed with enough digits to come back unchanged.
    record.finalToLastPartialWordRatio = 1.0 / 3.0;
    record.suppressedFinalsUntilAudioTime = 10.25;
    return record;
}

TEST(RecogniserFinalReconcileDecisionRecord, EncodesInFieldOrderWithoutAbsentKeys) {
    auto record = sampleRecord();
    const auto line = Json::encodeCompact(record.toJSON());
    ASSERT_TRUE(line);
    // The comparison is on the encoded text because key order is part of what is checked, and
    // comparing parsed objects could hide a change of order.
    EXPECT_TRUE(line->starts_with(
        R"({"schemaVersion":1,"kind":"appleFinalReconcile","sequence":4,"receivedAt":1700000012.25,"decision":"useLastPartial","reasons":["finalCollapsedAgainstLastPartial"],"final":{"sequence":4,)"))
        << *line;
    EXPECT_NE(line->find(R"("lastPartial":{"sequence":3,)"), std::string::npos);
    EXPECT_NE(line->find(R"("minConfidence":0.5,"avgConfidence":0.75,"audioStartSeconds":9.0)"), std::string::npos);
    EXPECT_EQ(RecogniserFinalReconcileDecisionRecord::fromJSON(*Json::parse(*line)), record);

    // With the optionals cleared, their keys must be gone altogether and not written as null, and
    // decoding must turn the missing keys back into empty optionals.
    record.lastPartial.reset();
    record.finalLastPartialSimilarity.reset();
    record.finalToLastPartialWordRatio.reset();
    record.suppressedFinalsUntilAudioTime.reset();
    record.decision = RecogniserFinalReconcileDecisionRecord::Decision::dropSuppressedFinal;
    const auto json = record.toJSON();
    for (const char* key : {"lastPartial", "finalLastPartialSimilarity", "finalToLastPartialWordRatio",
                            "suppressedFinalsUntilAudioTime"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    // The sample gives confidences to the partial only, so the same rule is seen here inside a
    // nested candidate.
    EXPECT_FALSE(json["final"].contains("minConfidence"));
    EXPECT_EQ(json["decision"], "dropSuppressedFinal");
    EXPECT_EQ(RecogniserFinalReconcileDecisionRecord::fromJSON(*Json::parse(*Json::encodeCompact(json))), record);
}

// Each step damages a fresh copy in one place, so a refusal can only come from that fault: an
// unknown decision name, a required key missing from the nested final, a number given as a string,
// and a required key missing at the top level. In every case the whole record is refused, without
// falling back to defaults.
TEST(RecogniserFinalReconcileDecisionRecord, DecodingIsStrict) {
    auto json = nlohmann::json::parse(*Json::encodeCompact(sampleRecord().toJSON()));
    auto broken = json;
    broken["decision"] = "keepBoth";
    EXPECT_EQ(RecogniserFinalReconcileDecisionRecord::fromJSON(broken), std::nullopt);
    broken = json;
    broken["final"].erase("textHash");
    EXPECT_EQ(RecogniserFinalReconcileDecisionRecord::fromJSON(broken), std::nullopt);
    broken = json;
    broken["lastPartial"]["wordCount"] = "3";
    EXPECT_EQ(RecogniserFinalReconcileDecisionRecord::fromJSON(broken), std::nullopt);
    broken = json;
    broken.erase("reasons");
    EXPECT_EQ(RecogniserFinalReconcileDecisionRecord::fromJSON(broken), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
