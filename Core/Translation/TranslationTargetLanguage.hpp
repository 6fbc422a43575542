#pragma once
#include <string>

namespace lumenvale {

// One entry of the target-language menus: the language code every translation call uses, and its flag.
struct TranslationTargetLanguage {
    std::string id;
    std::string flag;

    friend bool operator==(const TranslationTargetLanguage&, const TranslationTargetLanguage&) = default;
};

}  // namespace lumenvale
