#pragma once
#include <utility>
#include <vector>

#include "Platform/Language/LanguageRecognizer.hpp"

namespace lumenvale {

// Answers every text with the scripted language and keeps the texts it was asked about.
class FakeLanguageRecognizer final : public LanguageRecognizer {
public:
    explicit FakeLanguageRecognizer(std::optional<std::string> language = "en") : language_(std::move(language)) {}

    std::optional<std::string> dominantLanguage(std::string_view text) const override;

    void setLanguage(std::optional<std::string> language) { language_ = std::move(language); }
    const std::vector<std::string>& texts() const { return texts_; }

private:
    std::optional<std::string> language_;
    mutable std::vector<std::string> texts_;
};

}  // namespace lumenvale
