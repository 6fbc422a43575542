/*
 * Converts the summary of one recogniser result to a JSON object and back, field by field. The
 * full text is not among the fields; textHash and textPreview are there in its place. toJSON
 * writes the members under keys of the same names, and fromJSON reads them back inside
 * Json::decodeRecord, whose optional it returns. The two key lists are separate and must be
 * changed together, in spelling as well as in type.
 */
#include "Core/Speech/AppleSpeechAnalyzerSummaryRecord.hpp"

#include "Core/Runtime/Json.hpp"
#include "Core/Speech/RecogniserJson.hpp"

namespace lumenvale {

nlohmann::ordered_json AppleSpeechAnalyzerSummaryRecord::toJSON() const {
    // Starts as an empty object and takes its keys in the order of the lines below, since
    // ordered_json keeps insertion order. Moving a line changes the written text.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["schemaVersion"] = schemaVersion;
    object["kind"] = kind;
    object["sequence"] = sequence;
    object["receivedAt"] = receivedAt;
    object["localeIdentifier"] = localeIdentifier;
    object["isFinal"] = isFinal;
    object["characterCount"] = characterCount;
    object["utf8Count"] = utf8Count;
    object["wordCount"] = wordCount;
    object["runCount"] = runCount;
    object["timedRunCount"] = timedRunCount;
    object["confidenceRunCount"] = confidenceRunCount;
    // The two confidences here and the five audio and mapped times further down may hold no value,
    // so they go through putOptional.
    RecogniserJson::putOptional(object, "minConfidence", minConfidence);
    RecogniserJson::putOptional(object, "avgConfidence", avgConfidence);
    object["alternativeCount"] = alternativeCount;
    RecogniserJson::putOptional(object, "audioStartSeconds", audioStartSeconds);
    RecogniserJson::putOptional(object, "audioEndSeconds", audioEndSeconds);
    RecogniserJson::putOptional(object, "audioDurationSeconds", audioDurationSeconds);
    RecogniserJson::putOptional(object, "mappedStartEpochSeconds", mappedStartEpochSeconds);
    RecogniserJson::putOptional(object, "mappedEndEpochSeconds", mappedEndEpochSeconds);
    // A plain number, unlike the audio times above, so it is written even when the result has no
    // time range of its own.
    object["latestAudioTimeSeconds"] = latestAudioTimeSeconds;
    object["revisionBeforeLumenvaleProcessing"] = revisionBeforeLumenvaleProcessing;
    object["pendingPartialBeforeLumenvaleProcessing"] = pendingPartialBeforeLumenvaleProcessing;
    object["textHash"] = textHash;
    object["textPreview"] = textPreview;
    object["requestedSpeechOptions"] = requestedSpeechOptions;
    return object;
}

std::optional<AppleSpeechAnalyzerSummaryRecord> AppleSpeechAnalyzerSummaryRecord::fromJSON(
    const nlohmann::json& object) {
    return Json::decodeRecord([&] {
        // The values are looked up by key, so the order of these reads need not follow the order
        // in which toJSON writes them.
        AppleSpeechAnalyzerSummaryRecord record;
        // The version and kind are read but not compared with an expected value here. A caller
        // that has to tell kinds or versions apart must look at the decoded fields.
        record.schemaVersion = Json::requireInt(object, "schemaVersion");
        record.kind = Json::requireString(object, "kind");
        record.sequence = Json::requireInt(object, "sequence");
        record.receivedAt = Json::requireDouble(object, "receivedAt");
        record.localeIdentifier = Json::requireString(object, "localeIdentifier");
        record.isFinal = Json::requireBool(object, "isFinal");
        record.characterCount = Json::requireInt(object, "characterCount");
        record.utf8Count = Json::requireInt(object, "utf8Count");
        record.wordCount = Json::requireInt(object, "wordCount");
        record.runCount = Json::requireInt(object, "runCount");
        record.timedRunCount = Json::requireInt(object, "timedRunCount");
        record.confidenceRunCount = Json::requireInt(object, "confidenceRunCount");
        // The members read with optionalDouble are the same seven that toJSON hands to
        // putOptional. The two sets have to stay alike, or a summary written without one of these
        // values could not be read back the same.
        record.minConfidence = Json::optionalDouble(object, "minConfidence");
        record.avgConfidence = Json::optionalDouble(object, "avgConfidence");
        record.alternativeCount = Json::requireInt(object, "alternativeCount");
        record.audioStartSeconds = Json::optionalDouble(object, "audioStartSeconds");
        record.audioEndSeconds = Json::optionalDouble(object, "audioEndSeconds");
        record.audioDurationSeconds = Json::optionalDouble(object, "audioDurationSeconds");
        record.mappedStartEpochSeconds = Json::optionalDouble(object, "mappedStartEpochSeconds");
        record.mappedEndEpochSeconds = Json::optionalDouble(object, "mappedEndEpochSeconds");
        record.latestAudioTimeSeconds = Json::requireDouble(object, "latestAudioTimeSeconds");
        record.revisionBeforeLumenvaleProcessing = Json::requireInt(object, "revisionBeforeLumenvaleProcessing");
        record.pendingPartialBeforeLumenvaleProcessing =
            Json::requireBool(object, "pendingPartialBeforeLumenvaleProcessing");
        record.textHash = Json::requireString(object, "textHash");
        record.textPreview = Json::requireString(object, "textPreview");
        record.requestedSpeechOptions = RecogniserJson::requireTexts(object, "requestedSpeechOptions");
        return record;
    });
}

}  // namespace lumenvale
