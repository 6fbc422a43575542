#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Speech/SpeechModelFiles.hpp"

namespace lumenvale {

// The fixed table of locales and the model that serves them. Paths come only from here, never from settings.
namespace SpeechModelTable {

// The model of a locale identifier ("en-US", "en_GB" …), or nothing when no model serves it.
std::optional<SpeechModelFiles> modelFor(std::string_view localeIdentifier);
// Every locale identifier the table serves, in the recognition catalogue's form ("en-US").
const std::vector<std::string>& supportedLocales();

}  // namespace SpeechModelTable

}  // namespace lumenvale
