/*
 * Copies an observation into its stored form and converts that form to and from JSON. One field
 * table drives both directions, so a field is written and read under the same key.
 */
#include "Core/Caption/Logs/CorrectionObservationRecord.hpp"

namespace lumenvale {

CorrectionObservationRecord::CorrectionObservationRecord(const CorrectionObservation& observation)
    : t(observation.t),
      shownText(observation.shownText),
      finalText(observation.finalText),
      droppedWords(observation.droppedWords),
      addedWords(observation.addedWords),
      commonWords(observation.commonWords) {}

const JsonFieldMap<CorrectionObservationRecord>& CorrectionObservationRecord::jsonFields() {
    using R = CorrectionObservationRecord;
    // Built on the first call and shared from then on. A new member has to be added here as well
    // as in the constructor, or its value never reaches the log.
    static const JsonFieldMap<R> fields(Json::field("t", &R::t), Json::field("shownText", &R::shownText),
                                        Json::field("finalText", &R::finalText),
                                        Json::field("droppedWords", &R::droppedWords),
                                        Json::field("addedWords", &R::addedWords),
                                        Json::field("commonWords", &R::commonWords));
    return fields;
}

nlohmann::ordered_json CorrectionObservationRecord::toJSON() const { return jsonFields().encode(*this); }

std::optional<CorrectionObservationRecord> CorrectionObservationRecord::fromJSON(const nlohmann::json& object) {
    return jsonFields().tryDecode(object);
}

}  // namespace lumenvale
