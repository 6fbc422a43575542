/*
 * Builds the translator's errors and turns caught exceptions into details. Each factory composes
 * the description up front, so what() merely returns stored text. For a TranslatorError, details
 * chooses the category by kind, then either lets TranslationFailureDetails::from read the same
 * error again or returns the stored payload.
 */
#include "App/Translation/TranslatorError.hpp"

#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

TranslatorError::TranslatorError(Kind kind, std::string source, std::string target,
                                 std::optional<TranslationFailureDetails> details, std::string description)
    : kind_(kind),
      source_(std::move(source)),
      target_(std::move(target)),
      details_(std::move(details)),
      description_(std::move(description)) {}

TranslatorError TranslatorError::unsupportedPair(std::string source, std::string target) {
    // Formatted while both strings still hold their text, as the moves below leave them
    // unspecified.
    auto description = localizedFormat(localized("不支持的翻译方向: %@ → %@"), {source, target});
    return TranslatorError(Kind::unsupportedPair, std::move(source), std::move(target), std::nullopt,
                           std::move(description));
}

TranslatorError TranslatorError::languageResourcesNotReady(std::string source, std::string target) {
    auto description = TranslationSupport::languageResourceNotReadyMessage(target);
    return TranslatorError(Kind::languageResourcesNotReady, std::move(source), std::move(target), std::nullopt,
                           std::move(description));
}

TranslatorError TranslatorError::backendFailure(TranslationFailureDetails details) {
    // Copied rather than moved, because the stored details keep their own message.
    auto description = details.message;
    return TranslatorError(Kind::backendFailure, {}, {}, std::move(details), std::move(description));
}

std::optional<std::string> TranslatorError::failureReason() const {
    // Only backendFailure carries details, so the other kinds have no reason to report.
    if (details_) return details_->failureReason;
    return std::nullopt;
}

TranslationFailureDetails TranslatorError::details(const std::exception_ptr& error) {
    try {
        // A null error throws nothing here and falls through to the last return, where from gives
        // it the domain "Lumenvale.NoError".
        if (error) std::rethrow_exception(error);
    } catch (const TranslatorError& translatorError) {
        switch (translatorError.kind()) {
            case Kind::unsupportedPair:
                return TranslationFailureDetails::from(error, TranslationFailureCategory::unsupportedLanguagePairing);
            case Kind::languageResourcesNotReady:
                return TranslationFailureDetails::from(error, TranslationFailureCategory::languageResourcesNotReady);
            case Kind::backendFailure:
                // The private constructor leaves backendFailure() as the only maker of this kind,
                // and it sets the payload, so the dereference holds. Going through from instead
                // would replace the original domain and code with "Lumenvale.TranslatorError" and
                // 2.
                return *translatorError.backendDetails();
        }
    } catch (...) {
    }
    return TranslationFailureDetails::from(error, TranslationFailureCategory::unknown);
}

}  // namespace lumenvale
