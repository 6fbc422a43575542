/*
 * Answers key lookups through one shared Localizer that is created on first use.
 */
#include "Core/Text/CoreLocalizationBundle.hpp"

namespace lumenvale {

Localizer& coreLocalizationBundle() {
    static Localizer bundle;
    return bundle;
}

std::string coreLocalized(std::string_view key) { return coreLocalizationBundle().localized(key); }

}  // namespace lumenvale
