#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One event of one translation attempt: the start, success or failure of a committed unit's translation or of a
// preview ("ghost") translation of the live tail. The attempt-diagnostics copies are set for committed attempts only.
struct TranslationObservation {
    enum class Phase { start, success, failure };
    enum class Scope { committed, ghost };

    Phase phase = Phase::start;
    Scope scope = Scope::committed;
    double t = 0;  // wall-clock seconds since 1970
    std::optional<Uuid> translationUnitID;
    Uuid segmentID;
    std::vector<Uuid> segmentIDs;
    std::optional<Uuid> resultSegmentID;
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

    friend bool operator==(const TranslationObservation&, const TranslationObservation&) = default;
};

// "start", "success", "failure".
std::string_view toString(TranslationObservation::Phase phase);
// "committed", "ghost".
std::string_view toString(TranslationObservation::Scope scope);

}  // namespace lumenvale
