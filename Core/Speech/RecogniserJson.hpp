#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Runtime/Json.hpp"

namespace lumenvale {

// The JSON conventions of the recogniser's records: an absent optional value leaves its key out, never null.
namespace RecogniserJson {

template <class T>
void putOptional(nlohmann::ordered_json& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = *value;
}

inline std::vector<std::string> requireTexts(const nlohmann::json& object, std::string_view key) {
    std::vector<std::string> texts;
    for (const auto& element : Json::requireArray(object, key)) texts.push_back(Json::asString(element, key));
    return texts;
}

}  // namespace RecogniserJson

}  // namespace lumenvale
