#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Core/Runtime/Json/JsonFieldMap.hpp"

namespace lumenvale {

// One recognised word with its times on the recogniser's time line.
struct ASRWordTiming {
    std::string word;
    double start = 0;
    double end = 0;

    friend bool operator==(const ASRWordTiming&, const ASRWordTiming&) = default;

    // {"word", "start", "end"}, all three required (the times finite); other keys are ignored.
    static const JsonFieldMap<ASRWordTiming>& jsonFields();
    nlohmann::ordered_json toJSON() const;
    static std::optional<ASRWordTiming> fromJSON(const nlohmann::json& object);
};

}  // namespace lumenvale
