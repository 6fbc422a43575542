// The vocabulary store on a Vocabulary.json found at start (the same bytes also as the legacy favourites file):
// loading it, changing it, and loading what was written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

// Normalised means that normalising again changes nothing. The set is filled along the way, and
// insert reports false for a word already in it.
void requireNormalised(const VocabularyStore::WordList& words) {
    std::set<std::string> seen;
    for (const auto& word : words) {
        FuzzSupport::require(!word.empty(), "an empty word was kept");
        FuzzSupport::require(VocabularyStore::normalizedWord(word) == word, "a kept word is not normalised");
        FuzzSupport::require(seen.insert(word).second, "a word was kept twice");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::clearScratchFolder();
    const auto file = FuzzSupport::writeScratchFile("Vocabulary.json", data, size);
    const auto legacy = FuzzSupport::writeScratchFile("HistoryWordFavorites.json", data, size);
    const std::string original(reinterpret_cast<const char*>(data), size);
    const VocabularyStore::Options options{file, legacy, {}};

    // Declared outside the block below so that the lists outlive the store and can be compared
    // with what is loaded from disk.
    VocabularyStore::WordList mastered;
    VocabularyStore::WordList favorites;
    {
        // The store lives only in this block, so it is destroyed before the folder is searched and
        // the file is loaded again.
        VocabularyStore store(options);
        requireNormalised(store.masteredWords.get());
        requireNormalised(store.favoriteWords.get());
        // Blanks at both ends, a capital and non-ASCII bytes give normalisation something to do.
        // The lists are copied after this call, so the reload must show its effect too.
        store.markMastered(" Fuzz\xE5\x86\x99 ");
        mastered = store.masteredWords.get();
        favorites = store.favoriteWords.get();
        // The change has to reach the disk before the second load, which sees only the file.
        store.flush();
    }

    // What did not decode was kept aside with its bytes, not overwritten.
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(FuzzSupport::scratchFolder())) {
        if (!entry.path().filename().string().starts_with("Vocabulary.json.unreadable-")) continue;
        keptAside = true;
        // The comparison is with an optional, so a kept-aside file that cannot be read fails as
        // well.
        FuzzSupport::require(readWholeFile(entry.path(), 64u << 20) == original, "the kept-aside file changed");
    }
    const auto loaded = VocabularyStore::load(options);
    // This must hold even when the input itself did not decode, because by now the store has
    // written its own file in that place.
    FuzzSupport::require(!loaded.fileUndecodable, "the store's own file does not decode");
    FuzzSupport::require(loaded.masteredWords == mastered, "the mastered words changed on the way to disk");
    FuzzSupport::require(loaded.favoriteWords == favorites, "the favourite words changed on the way to disk");
    // The legacy file is checked only if something was kept aside; in the other cases its contents
    // are left open.
    FuzzSupport::require(!keptAside || readWholeFile(legacy, 64u << 20) == original, "the legacy file was touched");
    return 0;
}
