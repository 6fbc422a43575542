#pragma once
#include "Platform/Language/LanguageRecognizer.hpp"

namespace lumenvale {

// Language detection with CLD2's compact tables. Stateless and thread-safe.
class Cld2LanguageRecognizer final : public LanguageRecognizer {
public:
    static const Cld2LanguageRecognizer& shared();

    std::optional<std::string> dominantLanguage(std::string_view text) const override;
};

}  // namespace lumenvale
