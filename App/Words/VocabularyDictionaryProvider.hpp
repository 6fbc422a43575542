#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// The online dictionary a word opens in, stored by its text value. allVocabularyDictionaryProviders lists them
// in the order the user sees them.
enum class VocabularyDictionaryProvider {
    youdaoEnglishChinese,
    cambridgeEnglishChinese,
    cambridgeEnglish,
    oxfordLearners,
    collins,
    longman,
    merriamWebster,
};

inline constexpr std::array<VocabularyDictionaryProvider, 7> allVocabularyDictionaryProviders = {
    VocabularyDictionaryProvider::youdaoEnglishChinese, VocabularyDictionaryProvider::cambridgeEnglishChinese,
    VocabularyDictionaryProvider::cambridgeEnglish,     VocabularyDictionaryProvider::oxfordLearners,
    VocabularyDictionaryProvider::collins,              VocabularyDictionaryProvider::longman,
    VocabularyDictionaryProvider::merriamWebster,
};

std::string_view toString(VocabularyDictionaryProvider provider);
std::optional<VocabularyDictionaryProvider> vocabularyDictionaryProviderFromString(std::string_view text);

// The display title, looked up in the application's string tables.
std::string title(VocabularyDictionaryProvider provider);
// The dictionary page of the word (trimmed of white space and newlines), or none for a blank word or one that
// makes no address. "." and ".." make none for the dictionaries that put the word in the path: as a dot segment
// they would open another page of the site.
std::optional<std::string> url(VocabularyDictionaryProvider provider, std::string_view word);

}  // namespace lumenvale
