/*
 * Ties the members of a raw recogniser result to JSON keys through one static field table per
 * struct, and uses those tables both to write a record and to read it back. The record's table
 * covers its runs, alternatives, reflected children and engine state, whose own structs have
 * tables of their own; runs occur under the record and again under each alternative. Encoding and
 * decoding share a table, so a key changed here changes for both at once, and lines written
 * earlier keep the old key.
 */
#include "Core/Speech/RecogniserRawResultRecord.hpp"

namespace lumenvale {

using RawResult = RecogniserRawResultRecord;

// The table is a function-local static: built on the first call, guarded by the language against
// concurrent first calls, and returned by reference afterwards.
const JsonFieldMap<RawResult::Run>& RawResult::Run::jsonFields() {
    // Key order in the output follows the order of these entries. A member left out would be
    // neither written nor read, yet the defaulted equality would still compare it, so a record
    // could differ from its own decoded copy. The raw times keep value and scale apart, which
    // preserves them exactly: value 24000 with scale 16000 is 1.5 seconds.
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

const JsonFieldMap<RawResult::Alternative>& RawResult::Alternative::jsonFields() {
    // The runs here are the same struct as the main text's, so a change to the run table alters
    // these nested objects too.
    static const JsonFieldMap<Alternative> fields(
        Json::field("index", &Alternative::index), Json::field("text", &Alternative::text),
        Json::field("characterCount", &Alternative::characterCount), Json::field("wordCount", &Alternative::wordCount),
        Json::field("runCount", &Alternative::runCount), Json::field("timedRunCount", &Alternative::timedRunCount),
        Json::field("runs", &Alternative::runs));
    return fields;
}

const JsonFieldMap<RawResult::MirrorChild>& RawResult::MirrorChild::jsonFields() {
    // Only the label is optional: a child without one loses that key, while an empty label is
    // still written as an empty string.
    static const JsonFieldMap<MirrorChild> fields(Json::field("label", &MirrorChild::label),
                                                  Json::field("type", &MirrorChild::type),
                                                  Json::field("valuePreview", &MirrorChild::valuePreview));
    return fields;
}

const JsonFieldMap<RawResult::EngineState>& RawResult::EngineState::jsonFields() {
    // No member here is optional, so a new entry makes earlier lines lack a required key unless
    // its member is an optional.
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

const JsonFieldMap<RawResult>& RawResult::jsonFields() {
    // Counts are stored beside their lists and not derived from them: with ten alternatives,
    // alternativeCount is 10 while the list holds eight.
    static const JsonFieldMap<RawResult> fields(
        Json::field("schemaVersion", &RawResult::schemaVersion), Json::field("kind", &RawResult::kind),
        Json::field("sequence", &RawResult::sequence), Json::field("receivedAt", &RawResult::receivedAt),
        Json::field("localeIdentifier", &RawResult::localeIdentifier), Json::field("resultType", &RawResult::resultType),
        Json::field("resultDebugDescription", &RawResult::resultDebugDescription),
        Json::field("resultMirrorChildren", &RawResult::resultMirrorChildren), Json::field("textType", &RawResult::textType),
        Json::field("textDebugDescription", &RawResult::textDebugDescription), Json::field("isFinal", &RawResult::isFinal),
        Json::field("text", &RawResult::text), Json::field("characterCount", &RawResult::characterCount),
        Json::field("utf8Count", &RawResult::utf8Count), Json::field("wordCount", &RawResult::wordCount),
        Json::field("runCount", &RawResult::runCount), Json::field("timedRunCount", &RawResult::timedRunCount),
        Json::field("runs", &RawResult::runs), Json::field("alternativeCount", &RawResult::alternativeCount),
        Json::field("alternatives", &RawResult::alternatives), Json::field("engineState", &RawResult::engineState),
        Json::field("requestedSpeechOptions", &RawResult::requestedSpeechOptions), Json::field("note", &RawResult::note));
    return fields;
}

// The ordered JSON type keeps insertion order; the plain one would sort the keys by name.
nlohmann::ordered_json RawResult::toJSON() const { return jsonFields().encode(*this); }

// Takes plain JSON, whose objects do not keep the order of the line, so members are matched by key
// and not by position. The result may be empty and must be checked before use.
std::optional<RawResult> RawResult::fromJSON(const nlohmann::json& object) { return jsonFields().tryDecode(object); }

}  // namespace lumenvale
