/*
 * Copies three options out of the settings; the braces fill the struct by member order, so both
 * orders must match.
 */
#include "App/Subtitle/SubtitleWindowSettingsViewState.hpp"

#include "App/Preferences/AppSettings.hpp"

namespace lumenvale {

SubtitleWindowSettingsViewState SubtitleWindowSettingsViewState::capture(const AppSettings& settings) {
    return {settings.keepOnTop.get(), settings.bgColorHex.get(), settings.bgOpacity.get()};
}

}  // namespace lumenvale
