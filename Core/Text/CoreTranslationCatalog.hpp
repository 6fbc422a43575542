#pragma once
#include <string>
#include <string_view>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

// The caption module's own string tables, compiled in, so there is no bundle that could be missing. Keys are the
// Simplified-Chinese texts, which are also shown when the current language has no entry. Created on first use
// (safe from any thread) with the language of the environment.
Localizer& coreTranslationCatalog();

// coreTranslationCatalog().localized(key).
std::string coreLocalized(std::string_view key);

}  // namespace lumenvale
