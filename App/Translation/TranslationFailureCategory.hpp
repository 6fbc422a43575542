#pragma once
#include <optional>
#include <string_view>

namespace lumenvale {

// Why a translation failed; decides severity, recovery and status texts. Raw values equal the case names.
enum class TranslationFailureCategory {
    unsupportedSourceLanguage,
    unsupportedTargetLanguage,
    unsupportedLanguagePairing,
    unableToIdentifyLanguage,
    nothingToTranslate,
    sessionCancelled,
    languageResourcesNotReady,
    internalError,
    unknown,
};

std::string_view toString(TranslationFailureCategory category);
std::optional<TranslationFailureCategory> translationFailureCategoryFromString(std::string_view raw);

}  // namespace lumenvale
