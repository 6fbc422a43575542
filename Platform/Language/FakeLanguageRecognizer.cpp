/*
 * Records each text, then answers with the scripted language without inspecting the text.
 */
#include "Platform/Language/FakeLanguageRecognizer.hpp"

namespace lumenvale {

std::optional<std::string> FakeLanguageRecognizer::dominantLanguage(std::string_view text) const {
    texts_.emplace_back(text);
    return language_;
}

}  // namespace lumenvale
