#include "Platform/Language/Cld2LanguageRecognizer.hpp"

// CLD2's header uses FILE without including <cstdio>.
#include <cstdio>

#include <cld2/public/compact_lang_det.h>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

const Cld2LanguageRecognizer& Cld2LanguageRecognizer::shared() {
    static const Cld2LanguageRecognizer instance;
    return instance;
}

std::optional<std::string> Cld2LanguageRecognizer::dominantLanguage(std::string_view text) const {
    // CLD2 reads only interchange-valid UTF-8.
    if (text.empty() || !UnicodeText::isValidUtf8(text)) return std::nullopt;
    CLD2::Language top3[3] = {CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE};
    int percent3[3] = {0, 0, 0};
    int textBytes = 0;
    bool reliable = false;
    const CLD2::Language language = CLD2::DetectLanguageSummary(
        text.data(), static_cast<int>(text.size()), /*is_plain_text=*/true, top3, percent3, &textBytes, &reliable);
    // With nothing to score, the answer is CLD2's default (English) while the summary stays unknown.
    if (top3[0] == CLD2::UNKNOWN_LANGUAGE) return std::nullopt;
    if (language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE) return std::nullopt;
    std::string code = CLD2::LanguageCode(language);
    if (code.empty() || code == "un") return std::nullopt;
    // CLD2 says "zh" for simplified Chinese (and "zh-Hant" for traditional); callers expect the script named.
    if (code == "zh") return "zh-Hans";
    return code;
}

}  // namespace lumenvale
