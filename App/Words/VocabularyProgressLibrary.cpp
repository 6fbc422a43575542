/*
 * Gives the library behind the progress figures its stored text, its localized titles and its
 * membership test. The test brings the word into the same normalized form as the store's core list
 * before comparing.
 */
#include "App/Words/VocabularyProgressLibrary.hpp"

#include <algorithm>

#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {
namespace {

std::string libraryName(VocabularyProgressLibrary library) {
    switch (library) {
        case VocabularyProgressLibrary::core: return localized("高频");
    }
    return {};
}

}  // namespace

std::string_view toString(VocabularyProgressLibrary library) {
    switch (library) {
        case VocabularyProgressLibrary::core: return "core";
    }
    return "core";
}

// Compares with a literal instead of walking a list of cases, so a new library has to be added
// here as well as in toString.
std::optional<VocabularyProgressLibrary> vocabularyProgressLibraryFromString(std::string_view text) {
    if (text == "core") return VocabularyProgressLibrary::core;
    return std::nullopt;
}

std::string masteryTitle(VocabularyProgressLibrary library) {
    return localizedFormat(localized("%@掌握率"), {libraryName(library)});
}

std::string hitTitle(VocabularyProgressLibrary library) {
    return localizedFormat(localized("%@命中"), {libraryName(library)});
}

// A linear scan per call. "Apple " is looked up as "apple"; a blank word normalizes to empty and
// is in no library.
bool contains(VocabularyProgressLibrary library, std::string_view word, const VocabularyStore& store) {
    switch (library) {
        case VocabularyProgressLibrary::core: {
            const std::string normalized = VocabularyStore::normalizedWord(word);
            const auto& core = store.coreWords.get();
            return !normalized.empty() && std::find(core.begin(), core.end(), normalized) != core.end();
        }
    }
    return false;
}

}  // namespace lumenvale
