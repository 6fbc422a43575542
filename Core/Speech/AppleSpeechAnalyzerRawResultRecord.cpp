#include "Core/Speech/AppleSpeechAnalyzerRawResultRecord.hpp"

#include "Core/Runtime/Json.hpp"
#include "Core/Speech/RecogniserJson.hpp"

namespace lumenvale {

namespace {

template <class T>
std::vector<T> requireList(const nlohmann::json& object, std::string_view key) {
    std::vector<T> list;
    for (const auto& element : Json::requireArray(object, key)) list.push_back(T::fromJSON(element));
    return list;
}

template <class T>
nlohmann::ordered_json listJSON(const std::vector<T>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& element : list) array.push_back(element.toJSON());
    return array;
}

std::optional<std::int32_t> optionalInt32(const nlohmann::json& object, std::string_view key) {
    const auto value = Json::optionalInt(object, key);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

}  // namespace

using Record = AppleSpeechAnalyzerRawResultRecord;

nlohmann::ordered_json Record::Run::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["index"] = index;
    object["text"] = text;
    object["characterStart"] = characterStart;
    object["characterEnd"] = characterEnd;
    object["characterCount"] = characterCount;
    object["utf8Count"] = utf8Count;
    object["wordCount"] = wordCount;
    object["hasConfidence"] = hasConfidence;
    RecogniserJson::putOptional(object, "confidence", confidence);
    object["hasAudioTimeRange"] = hasAudioTimeRange;
    RecogniserJson::putOptional(object, "audioStartSeconds", audioStartSeconds);
    RecogniserJson::putOptional(object, "audioEndSeconds", audioEndSeconds);
    RecogniserJson::putOptional(object, "audioDurationSeconds", audioDurationSeconds);
    RecogniserJson::putOptional(object, "audioStartCMTimeValue", audioStartCMTimeValue);
    RecogniserJson::putOptional(object, "audioStartCMTimeScale", audioStartCMTimeScale);
    RecogniserJson::putOptional(object, "audioEndCMTimeValue", audioEndCMTimeValue);
    RecogniserJson::putOptional(object, "audioEndCMTimeScale", audioEndCMTimeScale);
    RecogniserJson::putOptional(object, "audioDurationCMTimeValue", audioDurationCMTimeValue);
    RecogniserJson::putOptional(object, "audioDurationCMTimeScale", audioDurationCMTimeScale);
    RecogniserJson::putOptional(object, "mappedStartEpochSeconds", mappedStartEpochSeconds);
    RecogniserJson::putOptional(object, "mappedEndEpochSeconds", mappedEndEpochSeconds);
    RecogniserJson::putOptional(object, "debugDescription", debugDescription);
    return object;
}

Record::Run Record::Run::fromJSON(const nlohmann::json& object) {
    Run run;
    run.index = Json::requireInt(object, "index");
    run.text = Json::requireString(object, "text");
    run.characterStart = Json::requireInt(object, "characterStart");
    run.characterEnd = Json::requireInt(object, "characterEnd");
    run.characterCount = Json::requireInt(object, "characterCount");
    run.utf8Count = Json::requireInt(object, "utf8Count");
    run.wordCount = Json::requireInt(object, "wordCount");
    run.hasConfidence = Json::requireBool(object, "hasConfidence");
    run.confidence = Json::optionalDouble(object, "confidence");
    run.hasAudioTimeRange = Json::requireBool(object, "hasAudioTimeRange");
    run.audioStartSeconds = Json::optionalDouble(object, "audioStartSeconds");
    run.audioEndSeconds = Json::optionalDouble(object, "audioEndSeconds");
    run.audioDurationSeconds = Json::optionalDouble(object, "audioDurationSeconds");
    run.audioStartCMTimeValue = Json::optionalInt(object, "audioStartCMTimeValue");
    run.audioStartCMTimeScale = optionalInt32(object, "audioStartCMTimeScale");
    run.audioEndCMTimeValue = Json::optionalInt(object, "audioEndCMTimeValue");
    run.audioEndCMTimeScale = optionalInt32(object, "audioEndCMTimeScale");
    run.audioDurationCMTimeValue = Json::optionalInt(object, "audioDurationCMTimeValue");
    run.audioDurationCMTimeScale = optionalInt32(object, "audioDurationCMTimeScale");
    run.mappedStartEpochSeconds = Json::optionalDouble(object, "mappedStartEpochSeconds");
    run.mappedEndEpochSeconds = Json::optionalDouble(object, "mappedEndEpochSeconds");
    run.debugDescription = Json::optionalString(object, "debugDescription");
    return run;
}

nlohmann::ordered_json Record::Alternative::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["index"] = index;
    object["text"] = text;
    object["characterCount"] = characterCount;
    object["wordCount"] = wordCount;
    object["runCount"] = runCount;
    object["timedRunCount"] = timedRunCount;
    object["runs"] = listJSON(runs);
    return object;
}

Record::Alternative Record::Alternative::fromJSON(const nlohmann::json& object) {
    Alternative alternative;
    alternative.index = Json::requireInt(object, "index");
    alternative.text = Json::requireString(object, "text");
    alternative.characterCount = Json::requireInt(object, "characterCount");
    alternative.wordCount = Json::requireInt(object, "wordCount");
    alternative.runCount = Json::requireInt(object, "runCount");
    alternative.timedRunCount = Json::requireInt(object, "timedRunCount");
    alternative.runs = requireList<Run>(object, "runs");
    return alternative;
}

nlohmann::ordered_json Record::MirrorChild::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    RecogniserJson::putOptional(object, "label", label);
    object["type"] = type;
    object["valuePreview"] = valuePreview;
    return object;
}

Record::MirrorChild Record::MirrorChild::fromJSON(const nlohmann::json& object) {
    MirrorChild child;
    child.label = Json::optionalString(object, "label");
    child.type = Json::requireString(object, "type");
    child.valuePreview = Json::requireString(object, "valuePreview");
    return child;
}

nlohmann::ordered_json Record::EngineState::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["generation"] = generation;
    object["audioEpochSeconds"] = audioEpochSeconds;
    object["latestAudioTimeSeconds"] = latestAudioTimeSeconds;
    object["segmentStartEpochSeconds"] = segmentStartEpochSeconds;
    object["revisionBeforeLumenvaleProcessing"] = revisionBeforeLumenvaleProcessing;
    object["pendingPartialBeforeLumenvaleProcessing"] = pendingPartialBeforeLumenvaleProcessing;
    object["partialCoalesceWindowSeconds"] = partialCoalesceWindowSeconds;
    object["analyzerInputChunkSeconds"] = analyzerInputChunkSeconds;
    return object;
}

Record::EngineState Record::EngineState::fromJSON(const nlohmann::json& object) {
    EngineState state;
    state.generation = Json::requireInt(object, "generation");
    state.audioEpochSeconds = Json::requireDouble(object, "audioEpochSeconds");
    state.latestAudioTimeSeconds = Json::requireDouble(object, "latestAudioTimeSeconds");
    state.segmentStartEpochSeconds = Json::requireDouble(object, "segmentStartEpochSeconds");
    state.revisionBeforeLumenvaleProcessing = Json::requireInt(object, "revisionBeforeLumenvaleProcessing");
    state.pendingPartialBeforeLumenvaleProcessing = Json::requireBool(object, "pendingPartialBeforeLumenvaleProcessing");
    state.partialCoalesceWindowSeconds = Json::requireDouble(object, "partialCoalesceWindowSeconds");
    state.analyzerInputChunkSeconds = Json::requireDouble(object, "analyzerInputChunkSeconds");
    return state;
}

nlohmann::ordered_json Record::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["schemaVersion"] = schemaVersion;
    object["kind"] = kind;
    object["sequence"] = sequence;
    object["receivedAt"] = receivedAt;
    object["localeIdentifier"] = localeIdentifier;
    object["resultType"] = resultType;
    object["resultDebugDescription"] = resultDebugDescription;
    object["resultMirrorChildren"] = listJSON(resultMirrorChildren);
    object["textType"] = textType;
    object["textDebugDescription"] = textDebugDescription;
    object["isFinal"] = isFinal;
    object["text"] = text;
    object["characterCount"] = characterCount;
    object["utf8Count"] = utf8Count;
    object["wordCount"] = wordCount;
    object["runCount"] = runCount;
    object["timedRunCount"] = timedRunCount;
    object["runs"] = listJSON(runs);
    object["alternativeCount"] = alternativeCount;
    object["alternatives"] = listJSON(alternatives);
    object["engineState"] = engineState.toJSON();
    object["requestedSpeechOptions"] = requestedSpeechOptions;
    object["note"] = note;
    return object;
}

std::optional<Record> Record::fromJSON(const nlohmann::json& object) {
    return Json::decodeRecord([&] {
        Record record;
        record.schemaVersion = Json::requireInt(object, "schemaVersion");
        record.kind = Json::requireString(object, "kind");
        record.sequence = Json::requireInt(object, "sequence");
        record.receivedAt = Json::requireDouble(object, "receivedAt");
        record.localeIdentifier = Json::requireString(object, "localeIdentifier");
        record.resultType = Json::requireString(object, "resultType");
        record.resultDebugDescription = Json::requireString(object, "resultDebugDescription");
        record.resultMirrorChildren = requireList<MirrorChild>(object, "resultMirrorChildren");
        record.textType = Json::requireString(object, "textType");
        record.textDebugDescription = Json::requireString(object, "textDebugDescription");
        record.isFinal = Json::requireBool(object, "isFinal");
        record.text = Json::requireString(object, "text");
        record.characterCount = Json::requireInt(object, "characterCount");
        record.utf8Count = Json::requireInt(object, "utf8Count");
        record.wordCount = Json::requireInt(object, "wordCount");
        record.runCount = Json::requireInt(object, "runCount");
        record.timedRunCount = Json::requireInt(object, "timedRunCount");
        record.runs = requireList<Run>(object, "runs");
        record.alternativeCount = Json::requireInt(object, "alternativeCount");
        record.alternatives = requireList<Alternative>(object, "alternatives");
        record.engineState = EngineState::fromJSON(Json::requireObject(object, "engineState"));
        record.requestedSpeechOptions = RecogniserJson::requireTexts(object, "requestedSpeechOptions");
        record.note = Json::requireString(object, "note");
        return record;
    });
}

}  // namespace lumenvale
