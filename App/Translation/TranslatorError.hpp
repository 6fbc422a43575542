#pragma once
#include <exception>
#include <optional>
#include <string>

#include "App/Translation/TranslationFailureDetails.hpp"

namespace lumenvale {

// The only error the translator throws.
class TranslatorError : public std::exception {
public:
    // Case order is the error code.
    enum class Kind { unsupportedPair, languageResourcesNotReady, backendFailure };

    static TranslatorError unsupportedPair(std::string source, std::string target);
    static TranslatorError languageResourcesNotReady(std::string source, std::string target);
    static TranslatorError backendFailure(TranslationFailureDetails details);

    // The one way callers turn a caught error into details.
    static TranslationFailureDetails details(const std::exception_ptr& error);

    Kind kind() const { return kind_; }
    int code() const { return static_cast<int>(kind_); }
    // Language codes as the caller passed them (empty for backendFailure).
    const std::string& source() const { return source_; }
    const std::string& target() const { return target_; }
    // The payload of backendFailure.
    const std::optional<TranslationFailureDetails>& backendDetails() const { return details_; }

    const std::string& errorDescription() const { return description_; }
    std::optional<std::string> failureReason() const;
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const TranslatorError& a, const TranslatorError& b) {
        return a.kind_ == b.kind_ && a.source_ == b.source_ && a.target_ == b.target_ && a.details_ == b.details_;
    }

private:
    TranslatorError(Kind kind, std::string source, std::string target, std::optional<TranslationFailureDetails> details,
                    std::string description);

    Kind kind_;
    std::string source_;
    std::string target_;
    std::optional<TranslationFailureDetails> details_;
    std::string description_;
};

}  // namespace lumenvale
