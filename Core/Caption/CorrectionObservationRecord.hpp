#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Core/Caption/CorrectionObservation.hpp"
#include "Core/Runtime/Json/JsonFieldMap.hpp"

namespace lumenvale {

// The stored form of a CorrectionObservation: the same six fields, all always written.
struct CorrectionObservationRecord {
    double t = 0;
    std::string shownText;
    std::string finalText;
    int droppedWords = 0;
    int addedWords = 0;
    int commonWords = 0;

    CorrectionObservationRecord() = default;
    explicit CorrectionObservationRecord(const CorrectionObservation& observation);

    // Keys "t", "shownText", "finalText", "droppedWords", "addedWords", "commonWords", in that order, every one
    // required with its type (the counts as JSON integers).
    static const JsonFieldMap<CorrectionObservationRecord>& jsonFields();
    nlohmann::ordered_json toJSON() const;
    static std::optional<CorrectionObservationRecord> fromJSON(const nlohmann::json& object);

    friend bool operator==(const CorrectionObservationRecord&, const CorrectionObservationRecord&) = default;
};

}  // namespace lumenvale
