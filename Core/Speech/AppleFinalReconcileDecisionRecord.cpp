/*
 * Describes how a reconcile decision record is written to JSON and read back. One static field map
 * pairs the keys with the members, and toJSON and fromJSON both run through it, so the two
 * directions share one list. The decision goes through a text codec made of toString and
 * decisionFromString, which have to agree on the spellings.
 */
#include "Core/Speech/AppleFinalReconcileDecisionRecord.hpp"

#include "Core/Runtime/Json/JsonTextCodec.hpp"

namespace lumenvale {

std::string_view toString(AppleFinalReconcileDecisionRecord::Decision decision) {
    switch (decision) {
        case AppleFinalReconcileDecisionRecord::Decision::useFinal:
            return "useFinal";
        case AppleFinalReconcileDecisionRecord::Decision::useLastPartial:
            return "useLastPartial";
        case AppleFinalReconcileDecisionRecord::Decision::dropSuppressedFinal:
            return "dropSuppressedFinal";
    }
    // Reached by a value that matches no enumerator, such as one cast from a number, which is then
    // written as useFinal. Leaving out a default case lets a compiler warn when a new enumerator
    // has no case.
    return "useFinal";
}

std::optional<AppleFinalReconcileDecisionRecord::Decision> decisionFromString(std::string_view text) {
    using Decision = AppleFinalReconcileDecisionRecord::Decision;
    // Compares the text with toString of these values, so the spellings stand in one place. The
    // match is exact: "usefinal" gives nullopt. A new decision must join this list too, or it
    // could be written but not read back.
    for (const auto decision : {Decision::useFinal, Decision::useLastPartial, Decision::dropSuppressedFinal}) {
        if (toString(decision) == text) return decision;
    }
    return std::nullopt;
}

using Record = AppleFinalReconcileDecisionRecord;

const JsonFieldMap<Record>& Record::jsonFields() {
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
