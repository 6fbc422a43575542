#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// What the committed-translation processor learned about one unit's attempt, carried with each of the unit's
// translation observations. Texts rather than enumerations: this record sits below the translation services.
// At the start of an attempt only the non-optional fields are set.
struct TranslationAttemptDiagnostics {
    std::string backend;
    std::string sourceLanguage;
    int sourceCharacters = 0;                     // graphemes of the source text trimmed at both ends
    std::optional<double> availabilitySeconds;
    std::optional<double> translateCallSeconds;   // summed over the first attempt and the automatic retry
    std::optional<double> applySeconds;           // set by the session store when it writes the result
    std::optional<std::string> preflightStatus;   // "installed", "supported", "unsupported", "passThrough", "empty"
    int attemptCount = 1;
    bool automaticRetry = false;
    std::optional<std::string> failureCategory;
    std::optional<std::string> failureDomain;
    std::optional<int> failureCode;
    std::optional<std::string> failureReason;
    int sessionGeneration = 0;
    std::optional<std::string> recoveryAction;

    friend bool operator==(const TranslationAttemptDiagnostics&, const TranslationAttemptDiagnostics&) = default;
};

}  // namespace lumenvale
