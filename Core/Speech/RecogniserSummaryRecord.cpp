/*
 * Drives both directions of the JSON conversion from one table of keys and member pointers. toJSON
 * and fromJSON look up the same table, so a key cannot be spelled one way on writing and another
 * on reading.
 */
#include "Core/Speech/RecogniserSummaryRecord.hpp"

namespace lumenvale {

using Summary = RecogniserSummaryRecord;

// Built once, on the first call, and shared by reference afterwards. A member added to the struct
// must be listed here too, or it takes part in operator== and is still lost on the way through
// JSON.
const JsonFieldMap<Summary>& Summary::jsonFields() {
    static const JsonFieldMap<Summary> fields(
        Json::field("schemaVersion", &Summary::schemaVersion), Json::field("kind", &Summary::kind),
        Json::field("sequence", &Summary::sequence), Json::field("receivedAt", &Summary::receivedAt),
        Json::field("localeIdentifier", &Summary::localeIdentifier), Json::field("isFinal", &Summary::isFinal),
        Json::field("characterCount", &Summary::characterCount), Json::field("utf8Count", &Summary::utf8Count),
        Json::field("wordCount", &Summary::wordCount), Json::field("runCount", &Summary::runCount),
        Json::field("timedRunCount", &Summary::timedRunCount),
        Json::field("confidenceRunCount", &Summary::confidenceRunCount),
        Json::field("minConfidence", &Summary::minConfidence), Json::field("avgConfidence", &Summary::avgConfidence),
        Json::field("alternativeCount", &Summary::alternativeCount),
        Json::field("audioStartSeconds", &Summary::audioStartSeconds),
        Json::field("audioEndSeconds", &Summary::audioEndSeconds),
        Json::field("audioDurationSeconds", &Summary::audioDurationSeconds),
        Json::field("mappedStartEpochSeconds", &Summary::mappedStartEpochSeconds),
        Json::field("mappedEndEpochSeconds", &Summary::mappedEndEpochSeconds),
        Json::field("latestAudioTimeSeconds", &Summary::latestAudioTimeSeconds),
        Json::field("revisionBeforeLumenvaleProcessing", &Summary::revisionBeforeLumenvaleProcessing),
        Json::field("pendingPartialBeforeLumenvaleProcessing", &Summary::pendingPartialBeforeLumenvaleProcessing),
        Json::field("textHash", &Summary::textHash), Json::field("textPreview", &Summary::textPreview),
        Json::field("requestedSpeechOptions", &Summary::requestedSpeechOptions));
    return fields;
}

// The ordered type keeps keys in insertion order, where plain nlohmann::json would sort them by
// name.
nlohmann::ordered_json Summary::toJSON() const { return jsonFields().encode(*this); }

// Lines with absent optionals still decode. A new required key would make lines written without it
// yield none.
std::optional<Summary> Summary::fromJSON(const nlohmann::json& object) { return jsonFields().tryDecode(object); }

}  // namespace lumenvale
