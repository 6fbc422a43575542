#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Speech/SpeechModelFiles.hpp"

namespace lumenvale {

// The fixed table of locales and the model that serves them. Paths come only from here, never from settings.
namespace SpeechModelTable {

// Where Debian's pocketsphinx packages put their models.
inline constexpr std::string_view debianModelFolder = "/usr/share/pocketsphinx/model";

// The model of a locale identifier ("en-US", "en_GB" …) inside the model folder, or nothing when no model serves it.
std::optional<SpeechModelFiles> modelFor(std::string_view localeIdentifier,
                                         std::string_view modelFolder = debianModelFolder);
// Every locale identifier the table serves, in the recognition catalogue's form ("en-US").
const std::vector<std::string>& supportedLocales();

}  // namespace SpeechModelTable

}  // namespace lumenvale
