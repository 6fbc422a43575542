/*
 * Maps a raw recogniser result and its nested parts to JSON and back. The nested types Run,
 * Alternative, MirrorChild and EngineState have static field maps of their own, in the same style
 * as the record's. Record::toJSON and Record::fromJSON go through the record's map, so one list of
 * key and member pairs serves both directions. The key spellings are the format of the written
 * lines, so a renamed key no longer matches lines written before.
 */
#include "Core/Speech/AppleSpeechAnalyzerRawResultRecord.hpp"

namespace lumenvale {

using Record = AppleSpeechAnalyzerRawResultRecord;

const JsonFieldMap<Record::Run>& Record::Run::jsonFields() {
    // A function-local static is built on the first call and lives until the program ends, so the
    // returned reference stays valid. C++ runs its initialisation once even when several threads
    // arrive together.
    static const JsonFieldMap<Run> fields(
        Json::field("index", &Run::index), Json::field("text", &Run::text),
        Json::field("characterStart", &Run::characterStart), Json::field("characterEnd", &Run::characterEnd),
        Json::field("characterCount", &Run::characterCount), Json::field("utf8Count", &Run::utf8Count),
        Json::field("wordCount", &Run::wordCount), Json::field("hasConfidence", &Run::hasConfidence),
        Json::field("confidence", &Run::confidence), Json::field("hasAudioTimeRange", &Run::hasAudioTimeRange),
        Json::field("audioStartSeconds", &Run::audioStartSeconds),
        Json::field("audioEndSeconds", &Run::audioEndSeconds),
        Json::field("audioDurationSeconds", &Run::audioDurationSeconds),
        Json::field("audioStartCMTimeValue", &Run::audioStartCMTimeValue),
        Json::field("audioStartCMTimeScale", &Run::audioStartCMTimeScale),
        Json::field("audioEndCMTimeValue", &Run::audioEndCMTimeValue),
        Json::field("audioEndCMTimeScale", &Run::audioEndCMTimeScale),
        Json::field("audioDurationCMTimeValue", &Run::audioDurationCMTimeValue),
        Json::field("audioDurationCMTimeScale", &Run::audioDurationCMTimeScale),
        Json::field("mappedStartEpochSeconds", &Run::mappedStartEpochSeconds),
        Json::field("mappedEndEpochSeconds", &Run::mappedEndEpochSeconds),
        Json::field("debugDescription", &Run::debugDescription));
    return fields;
}

// An alternative lists its own runs beside their counts, under the same keys runs, runCount and
// timedRunCount that the record uses for its own.
const JsonFieldMap<Record::Alternative>& Record::Alternative::jsonFields() {
    static const JsonFieldMap<Alternative> fields(
        Json::field("index", &Alternative::index), Json::field("text", &Alternative::text),
        Json::field("characterCount", &Alternative::characterCount), Json::field("wordCount", &Alternative::wordCount),
        Json::field("runCount", &Alternative::runCount), Json::field("timedRunCount", &Alternative::timedRunCount),
        Json::field("runs", &Alternative::runs));
    return fields;
}

const JsonFieldMap<Record::MirrorChild>& Record::MirrorChild::jsonFields() {
    static const JsonFieldMap<MirrorChild> fields(Json::field("label", &MirrorChild::label),
                                                  Json::field("type", &MirrorChild::type),
                                                  Json::field("valuePreview", &MirrorChild::valuePreview));
    return fields;
}

// The record refers to this state by the single key engineState, so a field added to EngineState
// is listed here and not in the record's map.
const JsonFieldMap<Record::EngineState>& Record::EngineState::jsonFields() {
    static const JsonFieldMap<EngineState> fields(
        Json::field("generation", &EngineState::generation),
        Json::field("audioEpochSeconds", &EngineState::audioEpochSeconds),
        Json::field("latestAudioTimeSeconds", &EngineState::latestAudioTimeSeconds),
        Json::field("segmentStartEpochSeconds", &EngineState::segmentStartEpochSeconds),
        Json::field("revisionBeforeLumenvaleProcessing", &EngineState::revisionBeforeLumenvaleProcessing),
        Json::field("pendingPartialBeforeLumenvaleProcessing", &EngineState::pendingPartialBeforeLumenvaleProcessing),
        Json::field("partialCoalesceWindowSeconds", &EngineState::partialCoalesceWindowSeconds),
        Json::field("analyzerInputChunkSeconds", &EngineState::analyzerInputChunkSeconds));
    return fields;
}

// Keys such as text, characterCount and wordCount also appear in the maps of Run and Alternative.
// They do not clash, because the nested objects stand under the record's keys runs and
// alternatives.
const JsonFieldMap<Record>& Record::jsonFields() {
    static const JsonFieldMap<Record> fields(
        Json::field("schemaVersion", &Record::schemaVersion), Json::field("kind", &Record::kind),
        Json::field("sequence", &Record::sequence), Json::field("receivedAt", &Record::receivedAt),
        Json::field("localeIdentifier", &Record::localeIdentifier), Json::field("resultType", &Record::resultType),
        Json::field("resultDebugDescription", &Record::resultDebugDescription),
        Json::field("resultMirrorChildren", &Record::resultMirrorChildren), Json::field("textType", &Record::textType),
        Json::field("textDebugDescription", &Record::textDebugDescription), Json::field("isFinal", &Record::isFinal),
        Json::field("text", &Record::text), Json::field("characterCount", &Record::characterCount),
        Json::field("utf8Count", &Record::utf8Count), Json::field("wordCount", &Record::wordCount),
        Json::field("runCount", &Record::runCount), Json::field("timedRunCount", &Record::timedRunCount),
        Json::field("runs", &Record::runs), Json::field("alternativeCount", &Record::alternativeCount),
        Json::field("alternatives", &Record::alternatives), Json::field("engineState", &Record::engineState),
        Json::field("requestedSpeechOptions", &Record::requestedSpeechOptions), Json::field("note", &Record::note));
    return fields;
}

// Names no field itself, and neither does fromJSON, so a member missing from the map is lost in
// both directions without a compile error.
nlohmann::ordered_json Record::toJSON() const { return jsonFields().encode(*this); }

// The result is empty when tryDecode gives none, so a caller has to test it before reading a
// field.
std::optional<Record> Record::fromJSON(const nlohmann::json& object) { return jsonFields().tryDecode(object); }

}  // namespace lumenvale
