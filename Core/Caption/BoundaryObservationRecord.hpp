#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Core/Caption/BoundaryObservation.hpp"
#include "Core/Runtime/Json/JsonFieldMap.hpp"

namespace lumenvale {

// The flat line of the boundary log. Every key is written on every line, empty lists and texts included.
struct BoundaryObservationRecord {
    double t = 0;
    std::string phase;  // "partial" or "final"
    std::string inputText;
    std::vector<std::string> softPieces;
    std::vector<std::string> hardPieces;
    std::vector<std::string> leading;
    std::string tail;
    std::vector<std::string> reasons;  // each reason's diagnosticValue, in order

    BoundaryObservationRecord() = default;
    explicit BoundaryObservationRecord(const BoundaryObservation& observation);

    // Keys in field order, all eight required with their types.
    static const JsonFieldMap<BoundaryObservationRecord>& jsonFields();
    nlohmann::ordered_json toJSON() const;
    static std::optional<BoundaryObservationRecord> fromJSON(const nlohmann::json& object);

    friend bool operator==(const BoundaryObservationRecord&, const BoundaryObservationRecord&) = default;
};

}  // namespace lumenvale
