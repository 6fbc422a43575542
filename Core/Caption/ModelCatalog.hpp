#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Caption/RecognitionOption.hpp"

namespace lumenvale {

// The fixed catalogue of recognition options.
namespace ModelCatalog {

inline constexpr std::string_view defaultRecognitionOptionID = "apple-analyzer-en";
inline constexpr std::string_view groupEnglish = "English";

// The eight options in catalogue order; built once for the process.
const std::vector<RecognitionOption>& recognitionOptions();
// The options offered in menus.
const std::vector<RecognitionOption>& visibleRecognitionOptions();
// Exact, case-sensitive match on id.
std::optional<RecognitionOption> recognitionOption(std::string_view id);
// The id itself when it is in the catalogue, otherwise the default id.
std::string normalizedRecognitionOptionID(std::string_view id);

}  // namespace ModelCatalog

}  // namespace lumenvale
