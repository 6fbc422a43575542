/*
 * Maps the outcome of a preparation to a fixed word; the views point at string literals, so they
 * stay valid for the whole run.
 */
#include "App/Session/Translation/TranslationLanguagePreparationResult.hpp"

namespace lumenvale {

std::string_view toString(const TranslationLanguagePreparationResult& result) {
    switch (result.kind) {
        case TranslationLanguagePreparationResult::Kind::failed: return "failed";
        case TranslationLanguagePreparationResult::Kind::prepared: return "prepared";
        case TranslationLanguagePreparationResult::Kind::unsupported: return "unsupported";
        case TranslationLanguagePreparationResult::Kind::cancelled: return "cancelled";
    }
    // Reached only for a value outside the enumerators.
    return "failed";
}

}  // namespace lumenvale
