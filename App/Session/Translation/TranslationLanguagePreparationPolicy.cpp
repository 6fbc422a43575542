/*
 * Turns the outcome of a language preparation into the caller's next step by a plain mapping that
 * keeps no state and starts nothing itself. Only a failure is looked at further, through the
 * severity the unit processor gives its category.
 */
#include "App/Session/Translation/TranslationLanguagePreparationPolicy.hpp"

#include "App/Session/Translation/CommittedTranslationUnitProcessor.hpp"
#include "App/Translation/TranslatorError.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale::TranslationLanguagePreparationPolicy {

TranslationLanguagePreparationFollowUp followUp(const TranslationLanguagePreparationResult& result,
                                                const std::string& source, const std::string& target) {
    using Kind = TranslationLanguagePreparationFollowUp::Kind;
    switch (result.kind) {
        case TranslationLanguagePreparationResult::Kind::prepared:
            return {Kind::resume, {}};
        case TranslationLanguagePreparationResult::Kind::cancelled:
            return {Kind::none, {}};
        // The text is built from the caller's pair, because a result's details carry meaning for
        // `failed` only.
        case TranslationLanguagePreparationResult::Kind::unsupported:
            return {Kind::surface, TranslationSupport::translationFailureStatusText(
                                       TranslatorError::unsupportedPair(source, target).errorDescription())};
        case TranslationLanguagePreparationResult::Kind::failed:
            if (CommittedTranslationUnitProcessor::severity(result.details.category) ==
                CommittedTranslationFailureSeverity::actionable) {
                return {Kind::surface, TranslationSupport::translationFailureStatusText(result.details.message)};
            }
            // The failure's message is dropped here, so this result puts nothing on the status
            // line.
            return {Kind::continueUnprepared, {}};
    }
    // Reached only when `kind` holds a value outside the enumerators; it then acts like a
    // cancellation.
    return {Kind::none, {}};
}

}  // namespace lumenvale::TranslationLanguagePreparationPolicy
