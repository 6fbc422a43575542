#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Diagnostics/TranslationAttemptDiagnostics.hpp"
#include "Core/Diagnostics/TranslationObservation.hpp"

namespace lumenvale {

// A translation observation as one line of "events/translation.ndjson": identifiers as upper-case UUID text, phase
// and scope as text, and the number of member segments. Absent values are left out of the line, never null.
struct TranslationObservationRecord {
    double t = 0;
    std::string phase;
    std::string scope;
    std::optional<std::string> translationUnitID;
    std::string segmentID;
    std::vector<std::string> segmentIDs;
    std::optional<std::string> resultSegmentID;
    int segmentCount = 0;
    std::string sourceText;
    std::string targetLanguage;
    std::optional<std::string> translatedText;
    std::optional<std::string> error;
    std::optional<double> durationSeconds;
    std::optional<double> queueDelaySeconds;
    std::optional<std::string> backend;
    std::optional<std::string> sourceLanguage;
    std::optional<int> sourceCharacters;
    std::optional<int> translatedCharacters;
    std::optional<double> availabilitySeconds;
    std::optional<double> translateCallSeconds;
    std::optional<double> applySeconds;
    std::optional<std::string> preflightStatus;
    std::optional<int> attemptCount;
    std::optional<bool> automaticRetry;
    std::optional<std::string> failureCategory;
    std::optional<std::string> failureDomain;
    std::optional<int> failureCode;
    std::optional<std::string> failureReason;
    std::optional<int> sessionGeneration;
    std::optional<std::string> recoveryAction;

    TranslationObservationRecord() = default;
    explicit TranslationObservationRecord(const TranslationObservation& observation);

    // The line's object, keys in the order above.
    nlohmann::ordered_json toJSON() const;

    friend bool operator==(const TranslationObservationRecord&, const TranslationObservationRecord&) = default;
};

// Copies the attempt diagnostics of a committed unit into an observation.
void applyAttemptDiagnostics(TranslationObservation& observation, const TranslationAttemptDiagnostics& diagnostics);

}  // namespace lumenvale
