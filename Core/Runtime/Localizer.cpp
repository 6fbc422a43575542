/*
 * Looks up a text by walking the current language tag from its most specific form to its shortest,
 * taking the first table that has the key and otherwise the key itself. Locale names from the
 * environment are first turned into tags of the form that walk expects. One mutex covers both the
 * language and the tables, and lookups return copies, so no reference into a table outlives the
 * lock.
 */
#include "Core/Runtime/Localizer.hpp"

#include <cstdlib>
#include <utility>

namespace lumenvale {

namespace {
std::string environmentLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable that is set and not empty decides, even when it yields no tag:
        // LC_ALL=C gives "" although LANG names a language.
        if (value && *value) return Localizer::languageTag(value);
    }
    return {};
}
}  // namespace

Localizer::Localizer() : language_(environmentLanguage()) {}

Localizer::Localizer(std::string language) : language_(std::move(language)) {}

Localizer& Localizer::shared() {
    static Localizer localizer;
    return localizer;
}

void Localizer::addTable(const std::string& language, const Table& table) {
    std::lock_guard lock(mutex_);
    Table& target = tables_[language];
    for (const auto& [key, text] : table) target.insert_or_assign(key, text);
}

void Localizer::setLanguage(std::string language) {
    std::lock_guard lock(mutex_);
    language_ = std::move(language);
}

std::string Localizer::language() const {
    std::lock_guard lock(mutex_);
    return language_;
}

std::string Localizer::localized(std::string_view key) const {
    std::lock_guard lock(mutex_);
    std::string_view language = language_;
    for (;;) {
        const auto table = tables_.find(language);
        if (table != tables_.end()) {
            const auto entry = table->second.find(std::string(key));
            // A table without the key does not end the search; "zh-Hant-TW" goes on to "zh-Hant"
            // and then "zh".
            if (entry != table->second.end()) return entry->second;
        }
        const auto dash = language.rfind('-');
        if (dash == std::string_view::npos) break;
        language = language.substr(0, dash);
    }
    return std::string(key);
}

std::string Localizer::tableLanguage() const {
    std::lock_guard lock(mutex_);
    std::string_view language = language_;
    for (;;) {
        // Stops at the first table that exists, even if it lacks keys that localized() would find
        // under a shorter tag.
        if (tables_.contains(language)) return std::string(language);
        const auto dash = language.rfind('-');
        if (dash == std::string_view::npos) return {};
        language = language.substr(0, dash);
    }
}

std::string Localizer::languageTag(std::string_view localeName) {
    localeName = localeName.substr(0, localeName.find_first_of(".@"));
    if (localeName == "C" || localeName == "POSIX") return {};
    std::string tag(localeName);
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    // Region-only Chinese locales name a script implicitly.
    if (tag == "zh-TW" || tag == "zh-HK" || tag == "zh-MO") return "zh-Hant";
    // Cutting "-CN" off would leave "zh", so a "zh-Hans" table would not be reached without this
    // mapping.
    if (tag == "zh-CN" || tag == "zh-SG") return "zh-Hans";
    return tag;
}

std::string localized(std::string_view key) { return Localizer::shared().localized(key); }

}  // namespace lumenvale
