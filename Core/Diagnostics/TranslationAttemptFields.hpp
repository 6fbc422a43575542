#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// What a translation attempt reports beside its identity: the texts, timings and, for committed units, the attempt
// diagnostics. An observation and its log line carry the same fields, so both take them from here.
struct TranslationAttemptFields {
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

    friend bool operator==(const TranslationAttemptFields&, const TranslationAttemptFields&) = default;
};

}  // namespace lumenvale
