#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

class VocabularyStore;

// The word library the progress figures count against; the one library is the core word list of the vocabulary
// store. Stored by its text value.
enum class VocabularyProgressLibrary {
    core,
};

std::string_view toString(VocabularyProgressLibrary library);
std::optional<VocabularyProgressLibrary> vocabularyProgressLibraryFromString(std::string_view text);

// "高频掌握率" and "高频命中": the format and the library's name are looked up apart, then put together.
std::string masteryTitle(VocabularyProgressLibrary library);
std::string hitTitle(VocabularyProgressLibrary library);
// The word, trimmed and lower-cased, is in the store's core list.
bool contains(VocabularyProgressLibrary library, std::string_view word, const VocabularyStore& store);

}  // namespace lumenvale
