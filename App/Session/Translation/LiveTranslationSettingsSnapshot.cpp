/*
 * Reads three translation settings into one plain value, listed in the order of the struct's
 * fields because aggregate initialisation matches them by position.
 */
#include "App/Session/Translation/LiveTranslationSettingsSnapshot.hpp"

#include "App/Preferences/AppSettings.hpp"

namespace lumenvale {

LiveTranslationSettingsSnapshot LiveTranslationSettingsSnapshot::of(const AppSettings& settings) {
    return {settings.translationBackend.get(), settings.translationTargetLanguage.get(),
            settings.softTranslationEnabled.get()};
}

}  // namespace lumenvale
