/*
 * Asks the translator about each menu target in turn, one awaited query after another, and keeps
 * those whose pair from the default source language is installed.
 */
#include "App/Translation/InstalledTranslationTargets.hpp"

#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

Task<std::vector<std::string>> installedTranslationTargets(std::shared_ptr<Translator> translator) {
    const std::string source(TranslationSupport::defaultSourceLanguage);
    std::vector<std::string> installed;
    for (const TranslationTargetLanguage& language : TranslationSupport::targetLanguages()) {
        if (TranslationSupport::isSameLanguageTarget(language.id, source)) continue;
        // A pair whose state cannot be read counts as not installed.
        auto status = TranslationAvailabilityStatus::unsupported;
        // The try stands inside the loop, so a failed query costs only its own target and the
        // remaining ones are still asked.
        try {
            status = co_await translator->availabilityStatus(source, language.id);
        } catch (...) {
        }
        if (status == TranslationAvailabilityStatus::installed) installed.push_back(language.id);
    }
    co_return installed;
}

}  // namespace lumenvale
