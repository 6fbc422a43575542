#include "Core/Caption/ASRWordTiming.hpp"

namespace lumenvale {

nlohmann::ordered_json ASRWordTiming::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["word"] = word;
    object["start"] = start;
    object["end"] = end;
    return object;
}

std::optional<ASRWordTiming> ASRWordTiming::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto word = object.find("word");
    auto start = object.find("start");
    auto end = object.find("end");
    if (word == object.end() || !word->is_string()) return std::nullopt;
    if (start == object.end() || !start->is_number()) return std::nullopt;
    if (end == object.end() || !end->is_number()) return std::nullopt;
    return ASRWordTiming{word->get<std::string>(), start->get<double>(), end->get<double>()};
}

}  // namespace lumenvale
