#include "Core/Speech/AppleFinalReconcileDecisionRecord.hpp"

#include "Core/Runtime/Json.hpp"
#include "Core/Runtime/JsonDecodeError.hpp"
#include "Core/Speech/RecogniserJson.hpp"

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
    return "useFinal";
}

std::optional<AppleFinalReconcileDecisionRecord::Decision> decisionFromString(std::string_view text) {
    using Decision = AppleFinalReconcileDecisionRecord::Decision;
    for (const auto decision : {Decision::useFinal, Decision::useLastPartial, Decision::dropSuppressedFinal}) {
        if (toString(decision) == text) return decision;
    }
    return std::nullopt;
}

nlohmann::ordered_json AppleFinalReconcileDecisionRecord::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["schemaVersion"] = schemaVersion;
    object["kind"] = kind;
    object["sequence"] = sequence;
    object["receivedAt"] = receivedAt;
    object["decision"] = toString(decision);
    object["reasons"] = reasons;
    object["final"] = final.toJSON();
    if (lastPartial) object["lastPartial"] = lastPartial->toJSON();
    object["outputTextHash"] = outputTextHash;
    object["outputTextPreview"] = outputTextPreview;
    object["outputCharacterCount"] = outputCharacterCount;
    object["outputWordCount"] = outputWordCount;
    RecogniserJson::putOptional(object, "finalLastPartialSimilarity", finalLastPartialSimilarity);
    RecogniserJson::putOptional(object, "finalToLastPartialWordRatio", finalToLastPartialWordRatio);
    object["alternativeTranscriptionsRequested"] = alternativeTranscriptionsRequested;
    object["shouldKeepFinalWordTimings"] = shouldKeepFinalWordTimings;
    RecogniserJson::putOptional(object, "suppressedFinalsUntilAudioTime", suppressedFinalsUntilAudioTime);
    return object;
}

std::optional<AppleFinalReconcileDecisionRecord> AppleFinalReconcileDecisionRecord::fromJSON(
    const nlohmann::json& object) {
    return Json::decodeRecord([&] {
        AppleFinalReconcileDecisionRecord record;
        record.schemaVersion = Json::requireInt(object, "schemaVersion");
        record.kind = Json::requireString(object, "kind");
        record.sequence = Json::requireInt(object, "sequence");
        record.receivedAt = Json::requireDouble(object, "receivedAt");
        const auto decision = decisionFromString(Json::requireString(object, "decision"));
        if (!decision) throw JsonDecodeError("decision: unknown value");
        record.decision = *decision;
        record.reasons = RecogniserJson::requireTexts(object, "reasons");
        auto final = AppleFinalReconcileCandidate::fromJSON(Json::requireObject(object, "final"));
        if (!final) throw JsonDecodeError("final: not a candidate");
        record.final = std::move(*final);
        if (const auto* partial = Json::optionalObject(object, "lastPartial")) {
            record.lastPartial = AppleFinalReconcileCandidate::fromJSON(*partial);
            if (!record.lastPartial) throw JsonDecodeError("lastPartial: not a candidate");
        }
        record.outputTextHash = Json::requireString(object, "outputTextHash");
        record.outputTextPreview = Json::requireString(object, "outputTextPreview");
        record.outputCharacterCount = Json::requireInt(object, "outputCharacterCount");
        record.outputWordCount = Json::requireInt(object, "outputWordCount");
        record.finalLastPartialSimilarity = Json::optionalDouble(object, "finalLastPartialSimilarity");
        record.finalToLastPartialWordRatio = Json::optionalDouble(object, "finalToLastPartialWordRatio");
        record.alternativeTranscriptionsRequested = Json::requireBool(object, "alternativeTranscriptionsRequested");
        record.shouldKeepFinalWordTimings = Json::requireBool(object, "shouldKeepFinalWordTimings");
        record.suppressedFinalsUntilAudioTime = Json::optionalDouble(object, "suppressedFinalsUntilAudioTime");
        return record;
    });
}

}  // namespace lumenvale
