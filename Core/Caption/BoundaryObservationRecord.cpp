/*
 * Flattens a boundary observation into plain strings and lists, and converts that record to and
 * from JSON. One field table serves both directions, so a key added to it is written and read
 * alike.
 */
#include "Core/Caption/Logs/BoundaryObservationRecord.hpp"

namespace lumenvale {

BoundaryObservationRecord::BoundaryObservationRecord(const BoundaryObservation& observation)
    : t(observation.t),
      phase(toString(observation.phase)),
      inputText(observation.inputText),
      softPieces(observation.decision.softPieces),
      hardPieces(observation.decision.hardPieces),
      leading(observation.decision.leading),
      tail(observation.decision.tail) {
    reasons.reserve(observation.decision.reasons.size());
    // Reasons are kept as text: a pause of 1 second becomes "pause:1.0", and reading a line back
    // yields that string, not a BoundaryReason.
    for (const auto& reason : observation.decision.reasons) reasons.push_back(reason.diagnosticValue());
}

const JsonFieldMap<BoundaryObservationRecord>& BoundaryObservationRecord::jsonFields() {
    using R = BoundaryObservationRecord;
    // Built once on first use; the order of the entries here is the order of the keys on a line.
    static const JsonFieldMap<R> fields(Json::field("t", &R::t), Json::field("phase", &R::phase),
                                        Json::field("inputText", &R::inputText),
                                        Json::field("softPieces", &R::softPieces),
                                        Json::field("hardPieces", &R::hardPieces), Json::field("leading", &R::leading),
                                        Json::field("tail", &R::tail), Json::field("reasons", &R::reasons));
    return fields;
}

nlohmann::ordered_json BoundaryObservationRecord::toJSON() const { return jsonFields().encode(*this); }

std::optional<BoundaryObservationRecord> BoundaryObservationRecord::fromJSON(const nlohmann::json& object) {
    return jsonFields().tryDecode(object);
}

}  // namespace lumenvale
