/*
 * Finds a translation target's display name in a fixed table and passes it through the localizer.
 */
#include "App/Translation/TranslationTargetDisplayName.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

// Identifiers are compared exactly, so "pt-BR" finds its name, while "pt" or "pt-br" would be
// shown as it stands.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> names = {{
    {"zh-Hans", "中文（中国大陆）"},
    {"ja", "日本語"},
    {"ko", "한국어"},
    {"es", "Español"},
    {"fr", "Français"},
    {"de", "Deutsch"},
    {"zh-Hant", "繁體中文"},
    {"pt-BR", "Português (Brasil)"},
    {"it", "Italiano"},
    {"ru", "Русский"},
    {"ar", "العربية"},
    {"hi", "हिन्दी"},
    {"vi", "Tiếng Việt"},
    {"th", "ไทย"},
    {"id", "Bahasa Indonesia"},
    {"tr", "Türkçe"},
    {"pl", "Polski"},
    {"nl", "Nederlands"},
    {"uk", "Українська"},
}};

}  // namespace

std::string translationTargetDisplayName(const TranslationTargetLanguage& language) {
    for (const auto& [id, name] : names) {
        if (id == language.id) return localized(name);
    }
    return language.id;
}

const std::string& translationTargetNotInstalledText() {
    // Localized on the first call and kept until the process ends, so the returned reference stays
    // valid and later calls give the same text.
    static const std::string text = localized("未安装");
    return text;
}

}  // namespace lumenvale
