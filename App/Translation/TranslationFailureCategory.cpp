/*
 * Maps failure categories to raw texts and back through one table indexed by the enum's numeric
 * value.
 */
#include "App/Translation/TranslationFailureCategory.hpp"

#include <array>

namespace lumenvale {
namespace {

// Must stay in the enum's declaration order: languageResourcesNotReady is value 6 and its text is
// at index 6. Reordering one side alone would give wrong texts in both directions.
constexpr std::array<std::string_view, 9> rawValues{
    "unsupportedSourceLanguage",
    "unsupportedTargetLanguage",
    "unsupportedLanguagePairing",
    "unableToIdentifyLanguage",
    "nothingToTranslate",
    "sessionCancelled",
    "languageResourcesNotReady",
    "internalError",
    "unknown",
};

}  // namespace

std::string_view toString(TranslationFailureCategory category) {
    const auto index = static_cast<size_t>(category);
    // An out-of-range value reads as the last entry, so "unknown" must stay last.
    return index < rawValues.size() ? rawValues[index] : rawValues.back();
}

std::optional<TranslationFailureCategory> translationFailureCategoryFromString(std::string_view raw) {
    for (size_t i = 0; i < rawValues.size(); ++i) {
        if (rawValues[i] == raw) return static_cast<TranslationFailureCategory>(i);
    }
    return std::nullopt;
}

}  // namespace lumenvale
