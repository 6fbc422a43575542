#pragma once
#include <string>

#include "Core/Translation/TranslationTargetLanguage.hpp"

namespace lumenvale {

// The name shown for a translation target: a known identifier's name, localised; any other identifier as it is.
std::string translationTargetDisplayName(const TranslationTargetLanguage& language);
// Said beside a target that is listed but has no installed pair from the source language.
const std::string& translationTargetNotInstalledText();

}  // namespace lumenvale
