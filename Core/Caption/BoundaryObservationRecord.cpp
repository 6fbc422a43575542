#include "Core/Caption/BoundaryObservationRecord.hpp"

#include <string_view>

#include "Core/Runtime/Json.hpp"

namespace lumenvale {
namespace {

std::vector<std::string> requireTexts(const nlohmann::json& object, std::string_view key) {
    std::vector<std::string> texts;
    for (const auto& element : Json::requireArray(object, key)) texts.push_back(Json::asString(element, key));
    return texts;
}

}  // namespace

BoundaryObservationRecord::BoundaryObservationRecord(const BoundaryObservation& observation)
    : t(observation.t),
      phase(toString(observation.phase)),
      inputText(observation.inputText),
      softPieces(observation.decision.softPieces),
      hardPieces(observation.decision.hardPieces),
      leading(observation.decision.leading),
      tail(observation.decision.tail) {
    reasons.reserve(observation.decision.reasons.size());
    for (const auto& reason : observation.decision.reasons) reasons.push_back(reason.diagnosticValue());
}

nlohmann::ordered_json BoundaryObservationRecord::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["t"] = t;
    object["phase"] = phase;
    object["inputText"] = inputText;
    object["softPieces"] = softPieces;
    object["hardPieces"] = hardPieces;
    object["leading"] = leading;
    object["tail"] = tail;
    object["reasons"] = reasons;
    return object;
}

std::optional<BoundaryObservationRecord> BoundaryObservationRecord::fromJSON(const nlohmann::json& object) {
    return Json::decodeRecord([&] {
        BoundaryObservationRecord record;
        record.t = Json::requireDouble(object, "t");
        record.phase = Json::requireString(object, "phase");
        record.inputText = Json::requireString(object, "inputText");
        record.softPieces = requireTexts(object, "softPieces");
        record.hardPieces = requireTexts(object, "hardPieces");
        record.leading = requireTexts(object, "leading");
        record.tail = Json::requireString(object, "tail");
        record.reasons = requireTexts(object, "reasons");
        return record;
    });
}

}  // namespace lumenvale
