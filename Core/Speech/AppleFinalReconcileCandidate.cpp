/*
 * Converts one reconcile candidate to a JSON object and back, field by field. toJSON writes the
 * members under keys of the same names, and fromJSON reads those keys into a new candidate inside
 * Json::decodeRecord, whose result it returns as an optional. The two key lists are kept by hand,
 * so a field added to one must be added to the other with the same spelling and a matching type,
 * or the round trip loses it.
 */
#include "Core/Speech/AppleFinalReconcileCandidate.hpp"

#include "Core/Runtime/Json.hpp"
#include "Core/Speech/RecogniserJson.hpp"

namespace lumenvale {

nlohmann::ordered_json AppleFinalReconcileCandidate::toJSON() const {
    // ordered_json keeps keys in the order they are inserted, so the order of these assignments is
    // the order of keys in the written text.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["sequence"] = sequence;
    object["receivedAt"] = receivedAt;
    object["isFinal"] = isFinal;
    object["text"] = text;
    object["textHash"] = textHash;
    object["textPreview"] = textPreview;
    object["characterCount"] = characterCount;
    object["wordCount"] = wordCount;
    object["runCount"] = runCount;
    object["timedRunCount"] = timedRunCount;
    object["confidenceRunCount"] = confidenceRunCount;
    // These four members may hold no value, so they go through putOptional instead of a plain
    // assignment.
    RecogniserJson::putOptional(object, "minConfidence", minConfidence);
    RecogniserJson::putOptional(object, "avgConfidence", avgConfidence);
    RecogniserJson::putOptional(object, "audioStartSeconds", audioStartSeconds);
    RecogniserJson::putOptional(object, "audioEndSeconds", audioEndSeconds);
    object["latestAudioTimeSeconds"] = latestAudioTimeSeconds;
    object["requestedSpeechOptions"] = requestedSpeechOptions;
    return object;
}

std::optional<AppleFinalReconcileCandidate> AppleFinalReconcileCandidate::fromJSON(const nlohmann::json& object) {
    return Json::decodeRecord([&] {
        // Built as a local of the lambda and returned after the last read, so a read that breaks
        // off leaves no half-filled candidate behind.
        AppleFinalReconcileCandidate candidate;
        candidate.sequence = Json::requireInt(object, "sequence");
        candidate.receivedAt = Json::requireDouble(object, "receivedAt");
        candidate.isFinal = Json::requireBool(object, "isFinal");
        candidate.text = Json::requireString(object, "text");
        candidate.textHash = Json::requireString(object, "textHash");
        candidate.textPreview = Json::requireString(object, "textPreview");
        candidate.characterCount = Json::requireInt(object, "characterCount");
        candidate.wordCount = Json::requireInt(object, "wordCount");
        candidate.runCount = Json::requireInt(object, "runCount");
        candidate.timedRunCount = Json::requireInt(object, "timedRunCount");
        candidate.confidenceRunCount = Json::requireInt(object, "confidenceRunCount");
        candidate.minConfidence = Json::optionalDouble(object, "minConfidence");
        candidate.avgConfidence = Json::optionalDouble(object, "avgConfidence");
        candidate.audioStartSeconds = Json::optionalDouble(object, "audioStartSeconds");
        candidate.audioEndSeconds = Json::optionalDouble(object, "audioEndSeconds");
        candidate.latestAudioTimeSeconds = Json::requireDouble(object, "latestAudioTimeSeconds");
        candidate.requestedSpeechOptions = RecogniserJson::requireTexts(object, "requestedSpeechOptions");
        return candidate;
    });
}

}  // namespace lumenvale
