#include "Core/Caption/CorrectionObservationRecord.hpp"

#include <limits>
#include <string_view>

#include "Core/Runtime/Json.hpp"
#include "Core/Runtime/JsonDecodeError.hpp"

namespace lumenvale {
namespace {

int requireCount(const nlohmann::json& object, std::string_view key) {
    const std::int64_t value = Json::requireInt(object, key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw JsonDecodeError(std::string(key) + " is out of range");
    }
    return static_cast<int>(value);
}

}  // namespace

CorrectionObservationRecord::CorrectionObservationRecord(const CorrectionObservation& observation)
    : t(observation.t),
      shownText(observation.shownText),
      finalText(observation.finalText),
      droppedWords(observation.droppedWords),
      addedWords(observation.addedWords),
      commonWords(observation.commonWords) {}

nlohmann::ordered_json CorrectionObservationRecord::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["t"] = t;
    object["shownText"] = shownText;
    object["finalText"] = finalText;
    object["droppedWords"] = droppedWords;
    object["addedWords"] = addedWords;
    object["commonWords"] = commonWords;
    return object;
}

std::optional<CorrectionObservationRecord> CorrectionObservationRecord::fromJSON(const nlohmann::json& object) {
    return Json::decodeRecord([&] {
        CorrectionObservationRecord record;
        record.t = Json::requireDouble(object, "t");
        record.shownText = Json::requireString(object, "shownText");
        record.finalText = Json::requireString(object, "finalText");
        record.droppedWords = requireCount(object, "droppedWords");
        record.addedWords = requireCount(object, "addedWords");
        record.commonWords = requireCount(object, "commonWords");
        return record;
    });
}

}  // namespace lumenvale
