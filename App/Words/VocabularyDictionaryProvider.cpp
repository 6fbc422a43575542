/*
 * Turns a dictionary choice into its stored text, its localized title and the https address of a
 * word's page. Parsing walks the list of providers and compares each one's text, so writing and
 * reading share a single table. An address starts from the trimmed word, which goes into the query
 * for Youdao and becomes the last path segment for the other dictionaries.
 */
#include "App/Words/VocabularyDictionaryProvider.hpp"

#include "App/Words/DictionaryHosts.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Platform/Network/WebAddress.hpp"

namespace lumenvale {

// VocabularyPreferences saves these texts, so they have to stay as they are: if one changes, a
// choice saved under the old text no longer parses and the default takes its place.
std::string_view toString(VocabularyDictionaryProvider provider) {
    switch (provider) {
        case VocabularyDictionaryProvider::youdaoEnglishChinese: return "youdaoEnglishChinese";
        case VocabularyDictionaryProvider::cambridgeEnglishChinese: return "cambridgeEnglishChinese";
        case VocabularyDictionaryProvider::cambridgeEnglish: return "cambridgeEnglish";
        case VocabularyDictionaryProvider::oxfordLearners: return "oxfordLearners";
        case VocabularyDictionaryProvider::collins: return "collins";
        case VocabularyDictionaryProvider::longman: return "longman";
        case VocabularyDictionaryProvider::merriamWebster: return "merriamWebster";
    }
    // Reached only by a value outside the enumerators, which gets the text of the default
    // provider.
    return "youdaoEnglishChinese";
}

// The match is exact, letter case included: "collins" gives its case, "Collins" gives none. A
// provider left out of allVocabularyDictionaryProviders could be saved but not read back.
std::optional<VocabularyDictionaryProvider> vocabularyDictionaryProviderFromString(std::string_view text) {
    for (const auto provider : allVocabularyDictionaryProviders) {
        if (toString(provider) == text) return provider;
    }
    return std::nullopt;
}

std::string title(VocabularyDictionaryProvider provider) {
    switch (provider) {
        case VocabularyDictionaryProvider::youdaoEnglishChinese: return localized("有道英中");
        case VocabularyDictionaryProvider::cambridgeEnglishChinese: return localized("剑桥英中");
        case VocabularyDictionaryProvider::cambridgeEnglish: return localized("剑桥英英");
        case VocabularyDictionaryProvider::oxfordLearners: return localized("牛津英英");
        case VocabularyDictionaryProvider::collins: return localized("柯林斯英英");
        case VocabularyDictionaryProvider::longman: return localized("朗文英英");
        case VocabularyDictionaryProvider::merriamWebster: return localized("韦氏英英");
    }
    return {};
}

std::optional<std::string> url(VocabularyDictionaryProvider provider, std::string_view word) {
    const std::string_view trimmed = VocabularyStore::trimmedWord(word);
    if (trimmed.empty()) return std::nullopt;
    // Handled before the dot check because the word sits in the query here, where "." or ".." is
    // plain data and cannot change the path.
    if (provider == VocabularyDictionaryProvider::youdaoEnglishChinese) {
        return WebAddress::https(DictionaryHosts::youdaoPages, "/result",
                                 "word=" + WebAddress::encodeQueryValue(trimmed) + "&lang=en");
    }
    if (trimmed == "." || trimmed == "..") return std::nullopt;
    const std::string segment = WebAddress::encodePathSegment(trimmed);
    switch (provider) {
        // Already answered above; it is listed so that the switch names every provider.
        case VocabularyDictionaryProvider::youdaoEnglishChinese: break;
        case VocabularyDictionaryProvider::cambridgeEnglishChinese:
            return WebAddress::https(DictionaryHosts::cambridge, "/dictionary/english-chinese-simplified/" + segment);
        case VocabularyDictionaryProvider::cambridgeEnglish:
            return WebAddress::https(DictionaryHosts::cambridge, "/dictionary/english/" + segment);
        case VocabularyDictionaryProvider::oxfordLearners:
            return WebAddress::https(DictionaryHosts::oxfordLearners, "/definition/english/" + segment);
        case VocabularyDictionaryProvider::collins:
            return WebAddress::https(DictionaryHosts::collins, "/dictionary/english/" + segment);
        case VocabularyDictionaryProvider::longman:
            return WebAddress::https(DictionaryHosts::longman, "/dictionary/" + segment);
        case VocabularyDictionaryProvider::merriamWebster:
            return WebAddress::https(DictionaryHosts::merriamWebster, "/dictionary/" + segment);
    }
    return std::nullopt;
}

}  // namespace lumenvale
