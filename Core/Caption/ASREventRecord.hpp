#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Core/Caption/ASREvent.hpp"
#include "Core/Caption/ASRWordTiming.hpp"
#include "Core/Runtime/Json/JsonFieldMap.hpp"

namespace lumenvale {

// One line of the recogniser event log. Fields that do not apply to the event's kind are absent and their keys are
// left out of the line, never written as null.
struct ASREventRecord {
    double t = 0;      // when the event was logged, wall-clock seconds in live use
    std::string kind;  // "partial" or "final"
    std::string text;
    std::optional<int> revision;                      // partials
    std::optional<double> timestamp;                  // partials
    std::optional<double> start;                      // finals
    std::optional<double> end;                        // finals
    std::optional<std::string> reason;                // finals: "silence", "hardLimit", "manual" or "engineFinal"
    std::optional<std::vector<ASRWordTiming>> words;  // finals with word timings; present-but-empty stays empty

    ASREventRecord() = default;
    ASREventRecord(double t, const ASREvent& event);

    // The event the record describes, with defaults for absent fields; nothing for an unknown kind.
    std::optional<ASREvent> asEvent() const;

    // Keys in field order; absent fields have no key. "t", "kind" and "text" are required; every present key must
    // have its type, and times must be finite; unknown keys are ignored.
    static const JsonFieldMap<ASREventRecord>& jsonFields();
    nlohmann::ordered_json toJSON() const;
    static std::optional<ASREventRecord> fromJSON(const nlohmann::json& object);

    friend bool operator==(const ASREventRecord&, const ASREventRecord&) = default;
};

}  // namespace lumenvale
