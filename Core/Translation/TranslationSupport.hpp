#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Translation/TranslationTargetLanguage.hpp"

namespace lumenvale {

// Everything the system knows about translation as data. Pure functions, callable from any thread.
namespace TranslationSupport {

inline constexpr std::string_view apertiumBackendName = "苹果";
inline constexpr std::string_view disabledBackendName = "关闭";
inline constexpr std::string_view defaultSourceLanguage = "en";
// The on-device translator is present wherever the program runs.
inline constexpr bool apertiumOfflineSupported = true;

struct BackendStatus {
    std::string title;
    std::string detail;
    bool isRunnable = false;

    friend bool operator==(const BackendStatus&, const BackendStatus&) = default;
};

// "苹果": default of the back-end setting and of the tuning presets.
std::string defaultBackendName();
// Localised once per process.
const std::string& apertiumOfflineRequirementText();
const std::string& apertiumOfflineUnsupportedMessage();

// "苹果" and its stored alias → "苹果"; "关闭"/"Off" → "关闭"; anything else → the default back end.
std::string normalizedBackend(std::string_view backend);
// Exact matches only: "苹果" or its stored alias.
bool isApertiumBackend(std::string_view backend);
// Preview translation needs the on-device translator.
bool canUseSoftTranslation(std::string_view backend);
// Exact matches only: "关闭" or "Off".
bool isDisabledBackend(std::string_view backend);
// True exactly for the on-device back end, whatever the target (same-language targets pass through).
bool canRunBackend(std::string_view backend, std::string_view target);
bool canRunApertiumTranslationTest(std::string_view target);
std::string backendDisplayName(std::string_view backend);
BackendStatus backendStatus(std::string_view backend, std::string_view target);

// Compares primary language subtags, case-insensitively ("en_US" and "EN" are both "en").
bool isSameLanguageTarget(std::string_view target, std::string_view source = defaultSourceLanguage);
// The platform identifier of a language code ("en" → "en-US"); unknown codes come back unchanged.
std::string apertiumLanguageIdentifier(std::string_view code);
// identifier(source) + "->" + identifier(target).
std::string languagePairKey(std::string_view source, std::string_view target);
// Simplified-Chinese output loses any traditional characters; every other target is untouched.
std::string normalizedTranslatedText(std::string_view text, std::string_view target);

// The 19 targets in menu order, built once per process.
const std::vector<TranslationTargetLanguage>& targetLanguages();
std::optional<TranslationTargetLanguage> targetLanguage(std::string_view id);

// Written in the target language; unknown targets get English.
std::string languageResourceNotReadyMessage(std::string_view target);
bool isLanguageResourceNotReadyDisplayMessage(std::string_view text);
// The not-ready text as it is; any other message as "翻译失败：<message>".
std::string translationFailureStatusText(std::string_view errorMessage);

}  // namespace TranslationSupport

}  // namespace lumenvale
