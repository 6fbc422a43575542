#pragma once
#include <string_view>
#include <utility>

#include "App/Translation/TranslationFailureDetails.hpp"

namespace lumenvale {

// How one language-pair preparation ended. `details` is meaningful for `failed` only.
struct TranslationLanguagePreparationResult {
    enum class Kind { failed, prepared, unsupported, cancelled };

    Kind kind = Kind::prepared;
    TranslationFailureDetails details;

    static TranslationLanguagePreparationResult failed(TranslationFailureDetails details) {
        return {Kind::failed, std::move(details)};
    }
    static TranslationLanguagePreparationResult prepared() { return {Kind::prepared, {}}; }
    static TranslationLanguagePreparationResult unsupported() { return {Kind::unsupported, {}}; }
    static TranslationLanguagePreparationResult cancelled() { return {Kind::cancelled, {}}; }

    friend bool operator==(const TranslationLanguagePreparationResult& a, const TranslationLanguagePreparationResult& b) {
        return a.kind == b.kind && (a.kind != Kind::failed || a.details == b.details);
    }
};

// "failed", "prepared", "unsupported" or "cancelled", as the runtime event log writes it.
std::string_view toString(const TranslationLanguagePreparationResult& result);

}  // namespace lumenvale
