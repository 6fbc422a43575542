#pragma once
#include <exception>
#include <optional>
#include <string>

#include "App/Translation/TranslationFailureCategory.hpp"

namespace lumenvale {

// Any caught error as plain data, for status texts, retry decisions and diagnostics.
struct TranslationFailureDetails {
    TranslationFailureCategory category = TranslationFailureCategory::unknown;
    std::string message;
    std::string domain;
    int code = 0;
    std::optional<std::string> failureReason;

    // Our own error types report "Lumenvale.<Type>" and their case position; platform errors keep their domain
    // and code; any other exception reports its type name and code 0.
    static TranslationFailureDetails from(const std::exception_ptr& error, TranslationFailureCategory category);

    friend bool operator==(const TranslationFailureDetails&, const TranslationFailureDetails&) = default;
};

}  // namespace lumenvale
