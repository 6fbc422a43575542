/*
 * Answers which model files serve a locale by comparing normalised identifiers against a fixed
 * list. Every served locale gets the same US English files. The paths are only composed, not
 * looked up on disk, so a result does not mean that the model is installed.
 */
#include "Platform/Speech/SpeechModelTable.hpp"

#include <algorithm>

namespace lumenvale::SpeechModelTable {

namespace {

SpeechModelFiles usEnglish(std::string_view modelFolder) {
    const std::string folder = std::string(modelFolder) + "/en-us/";
    return {folder + "en-us", folder + "en-us.lm.bin", folder + "cmudict-en-us.dict"};
}

// "en_us", "EN-US" and "en-US" name the same locale.
std::string canonical(std::string_view identifier) {
    std::string text(identifier);
    for (char& c : text) {
        if (c == '_') c = '-';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

const std::vector<std::string>& supportedLocales() {
    // Debian ships one English model; every English variant of the catalogue uses it.
    static const std::vector<std::string> locales = {"en-US", "en-GB", "en-AU", "en-CA",
                                                     "en-IN", "en-IE", "en-NZ", "en-ZA"};
    return locales;
}

std::optional<SpeechModelFiles> modelFor(std::string_view localeIdentifier, std::string_view modelFolder) {
    const std::string wanted = canonical(localeIdentifier);
    const auto& locales = supportedLocales();
    // Both sides are normalised: "en_gb" becomes "en-gb", as does the listed "en-GB". The whole
    // identifier must match, so a bare "en" is not served.
    const bool served = std::any_of(locales.begin(), locales.end(),
                                    [&](const std::string& locale) { return canonical(locale) == wanted; });
    if (!served) return std::nullopt;
    return usEnglish(modelFolder);
}

}  // namespace lumenvale::SpeechModelTable
