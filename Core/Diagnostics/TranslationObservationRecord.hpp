#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Diagnostics/TranslationAttemptDiagnostics.hpp"
#include "Core/Diagnostics/TranslationAttemptFields.hpp"
#include "Core/Diagnostics/TranslationObservation.hpp"

namespace lumenvale {

// A translation observation as one line of "events/translation.ndjson": identifiers as upper-case UUID text, phase
// and scope as text, and the number of member segments. Absent values are left out of the line, never null.
struct TranslationObservationRecord : TranslationAttemptFields {
    double t = 0;
    std::string phase;
    std::string scope;
    std::optional<std::string> translationUnitID;
    std::string segmentID;
    std::vector<std::string> segmentIDs;
    std::optional<std::string> resultSegmentID;
    int segmentCount = 0;

    TranslationObservationRecord() = default;
    explicit TranslationObservationRecord(const TranslationObservation& observation);

    // The line's object: the identity above, then the attempt's fields in their declared order.
    nlohmann::ordered_json toJSON() const;

    friend bool operator==(const TranslationObservationRecord&, const TranslationObservationRecord&) = default;
};

// Copies the attempt diagnostics of a committed unit into an observation.
void applyAttemptDiagnostics(TranslationObservation& observation, const TranslationAttemptDiagnostics& diagnostics);

}  // namespace lumenvale
