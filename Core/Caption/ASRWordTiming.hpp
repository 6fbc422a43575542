#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lumenvale {

// One recognised word with its times on the recogniser's time line.
struct ASRWordTiming {
    std::string word;
    double start = 0;
    double end = 0;

    friend bool operator==(const ASRWordTiming&, const ASRWordTiming&) = default;

    // {"word", "start", "end"} and nothing else.
    nlohmann::ordered_json toJSON() const;
    // All three keys are required with their types; extra keys are ignored.
    static std::optional<ASRWordTiming> fromJSON(const nlohmann::json& object);
};

}  // namespace lumenvale
