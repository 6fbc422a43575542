#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// Names the dominant language of a text.
class LanguageRecognizer {
public:
    virtual ~LanguageRecognizer() = default;
    // A language code such as "en" or "zh-Hans"; nothing when the text gives no language away.
    virtual std::optional<std::string> dominantLanguage(std::string_view text) const = 0;
};

}  // namespace lumenvale
