#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// Whose recording of a word is played, stored by its text value: the cases ending in US are the American
// pronunciation, those ending in UK the British one. allVocabularyPronunciationSources is the order the user sees.
enum class VocabularyPronunciationSource {
    youdaoUS,
    youdaoUK,
    cambridgeUS,
    cambridgeUK,
    collinsUS,
    collinsUK,
    oxfordUS,
    oxfordUK,
};

inline constexpr std::array<VocabularyPronunciationSource, 8> allVocabularyPronunciationSources = {
    VocabularyPronunciationSource::youdaoUS,    VocabularyPronunciationSource::youdaoUK,
    VocabularyPronunciationSource::cambridgeUS, VocabularyPronunciationSource::cambridgeUK,
    VocabularyPronunciationSource::collinsUS,   VocabularyPronunciationSource::collinsUK,
    VocabularyPronunciationSource::oxfordUS,    VocabularyPronunciationSource::oxfordUK,
};

std::string_view toString(VocabularyPronunciationSource source);
std::optional<VocabularyPronunciationSource> vocabularyPronunciationSourceFromString(std::string_view text);

// The display title, looked up in the application's string tables.
std::string title(VocabularyPronunciationSource source);

}  // namespace lumenvale
