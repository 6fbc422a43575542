#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumenvale {

// User-facing texts compiled into the binary. The Simplified-Chinese text is the key and the fallback: a key with
// no entry for the current language is shown as it is, so a missing table never shows a blank or an identifier.
// Languages are tags like "en" or "zh-Hant"; "en-GB" falls back to "en". Thread-safe.
// Whoever owns a bundle adds its tables with addTable, by a call: never from the constructor of an object at
// namespace scope, which the linker leaves out of the program when the unit sits in a static library and nothing
// else in it is referenced.
class Localizer {
public:
    // Key (Simplified-Chinese text) → text in the table's language.
    using Table = std::unordered_map<std::string, std::string>;

    // The language comes from LC_ALL, LC_MESSAGES or LANG.
    Localizer();
    explicit Localizer(std::string language);
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    // The application's own texts.
    static Localizer& shared();

    // Adds entries for a language; an entry added later replaces an earlier one for the same key.
    void addTable(const std::string& language, const Table& table);
    void setLanguage(std::string language);
    std::string language() const;
    std::string localized(std::string_view key) const;
    // The language whose table localized() looks in ("en" for "en-GB" when only "en" has one); empty when no table
    // serves the current language, so texts show as their keys.
    std::string tableLanguage() const;

    // "en_US.UTF-8" → "en-US", "zh_TW.UTF-8" → "zh-Hant"; "C", "POSIX" and "" → "" (no table).
    static std::string languageTag(std::string_view localeName);

private:
    mutable std::mutex mutex_;
    std::string language_;
    std::map<std::string, Table, std::less<>> tables_;
};

// Localizer::shared().localized(key).
std::string localized(std::string_view key);

}  // namespace lumenvale
