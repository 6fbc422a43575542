/*
 * Turns a reconcile decision record into JSON and back through a single static field map. Most
 * members are listed by key and member pointer alone, while the decision also gets a codec that
 * joins toString and decisionFromString. Those two functions must stay inverse to each other for a
 * written record to be read back equal.
 */
#include "Core/Speech/RecogniserFinalReconcileDecisionRecord.hpp"

#include "Core/Runtime/Json/JsonTextCodec.hpp"

namespace lumenvale {

std::string_view toString(RecogniserFinalReconcileDecisionRecord::Decision decision) {
    switch (decision) {
        case RecogniserFinalReconcileDecisionRecord::Decision::useFinal:
            return "useFinal";
        case RecogniserFinalReconcileDecisionRecord::Decision::useLastPartial:
            return "useLastPartial";
        case RecogniserFinalReconcileDecisionRecord::Decision::dropSuppressedFinal:
            return "dropSuppressedFinal";
    }
    // Falls back to useFinal, the record's own default, for a value outside the enumerators. The
    // switch has no default case, so a compiler can point out an enumerator that was forgotten.
    return "useFinal";
}

std::optional<RecogniserFinalReconcileDecisionRecord::Decision> decisionFromString(std::string_view text) {
    using Decision = RecogniserFinalReconcileDecisionRecord::Decision;
    // Tries the known decisions and lets toString supply the spelling. The list does not grow with
    // the enum: a decision left out here would be written by toString and then rejected on
    // reading.
    for (const auto decision : {Decision::useFinal, Decision::useLastPartial, Decision::dropSuppressedFinal}) {
        if (toString(decision) == text) return decision;
    }
    return std::nullopt;
}

using Record = RecogniserFinalReconcileDecisionRecord;

const JsonFieldMap<Record>& Record::jsonFields() {
    // The lambda around toString fixes the argument type, so overload resolution picks the
    // function for this Decision even with other overloads in scope.
    static const JsonFieldMap<Record> fields(
        Json::field("schemaVersion", &Record::schemaVersion), Json::field("kind", &Record::kind),
        Json::field("sequence", &Record::sequence), Json::field("receivedAt", &Record::receivedAt),
        Json::field("decision", &Record::decision,
                    JsonTextCodec{[](Record::Decision value) { return toString(value); }, decisionFromString,
                                  "a known decision"}),
        Json::field("reasons", &Record::reasons), Json::field("final", &Record::final),
        Json::field("lastPartial", &Record::lastPartial), Json::field("outputTextHash", &Record::outputTextHash),
        Json::field("outputTextPreview", &Record::outputTextPreview),
        Json::field("outputCharacterCount", &Record::outputCharacterCount),
        Json::field("outputWordCount", &Record::outputWordCount),
        Json::field("finalLastPartialSimilarity", &Record::finalLastPartialSimilarity),
        Json::field("finalToLastPartialWordRatio", &Record::finalToLastPartialWordRatio),
        Json::field("alternativeTranscriptionsRequested", &Record::alternativeTranscriptionsRequested),
        Json::field("shouldKeepFinalWordTimings", &Record::shouldKeepFinalWordTimings),
        Json::field("suppressedFinalsUntilAudioTime", &Record::suppressedFinalsUntilAudioTime));
    return fields;
}

nlohmann::ordered_json Record::toJSON() const { return jsonFields().encode(*this); }

std::optional<Record> Record::fromJSON(const nlohmann::json& object) { return jsonFields().tryDecode(object); }

}  // namespace lumenvale
