/*
 * Lists the JSON keys of a reconcile candidate once, in a static field map, and runs both encoding
 * and decoding through it. A member that is not listed would be lost in the round trip, although
 * operator== still compares it.
 */
#include "Core/Speech/RecogniserFinalReconcileCandidate.hpp"

namespace lumenvale {

using Candidate = RecogniserFinalReconcileCandidate;

const JsonFieldMap<Candidate>& Candidate::jsonFields() {
    // Built on the first call and shared by later ones. The entries follow the order of the
    // struct's members, which is the key order the header promises.
    static const JsonFieldMap<Candidate> fields(
        Json::field("sequence", &Candidate::sequence), Json::field("receivedAt", &Candidate::receivedAt),
        Json::field("isFinal", &Candidate::isFinal), Json::field("text", &Candidate::text),
        Json::field("textHash", &Candidate::textHash), Json::field("textPreview", &Candidate::textPreview),
        Json::field("characterCount", &Candidate::characterCount), Json::field("wordCount", &Candidate::wordCount),
        Json::field("runCount", &Candidate::runCount), Json::field("timedRunCount", &Candidate::timedRunCount),
        Json::field("confidenceRunCount", &Candidate::confidenceRunCount),
        Json::field("minConfidence", &Candidate::minConfidence),
        Json::field("avgConfidence", &Candidate::avgConfidence),
        Json::field("audioStartSeconds", &Candidate::audioStartSeconds),
        Json::field("audioEndSeconds", &Candidate::audioEndSeconds),
        Json::field("latestAudioTimeSeconds", &Candidate::latestAudioTimeSeconds),
        Json::field("requestedSpeechOptions", &Candidate::requestedSpeechOptions));
    return fields;
}

nlohmann::ordered_json Candidate::toJSON() const { return jsonFields().encode(*this); }

// Refuses by returning an empty optional, so there is no partly filled candidate for the caller to
// handle.
std::optional<Candidate> Candidate::fromJSON(const nlohmann::json& object) { return jsonFields().tryDecode(object); }

}  // namespace lumenvale
