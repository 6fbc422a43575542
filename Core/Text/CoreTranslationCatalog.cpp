/*
 * Answers key lookups through one shared Localizer that is created on first use.
 */
#include "Core/Text/CoreTranslationCatalog.hpp"

namespace lumenvale {

Localizer& coreTranslationCatalog() {
    static Localizer bundle;
    return bundle;
}

std::string coreLocalized(std::string_view key) { return coreTranslationCatalog().localized(key); }

}  // namespace lumenvale
