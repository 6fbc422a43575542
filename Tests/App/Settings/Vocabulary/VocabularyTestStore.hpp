#pragma once
#include <memory>

#include "App/Words/VocabularyStore.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale::testing {

// A vocabulary store in `folder` that starts with the given lists, as if it had read them.
inline std::unique_ptr<VocabularyStore> makeVocabularyStore(const TemporaryFolder& folder,
                                                            VocabularyStore::WordList mastered,
                                                            VocabularyStore::WordList favorites = {},
                                                            VocabularyStore::WordList core = {}) {
    VocabularyStore::Loaded loaded;
    loaded.masteredWords = std::move(mastered);
    loaded.favoriteWords = std::move(favorites);
    loaded.coreWords = std::move(core);
    return std::make_unique<VocabularyStore>(
        VocabularyStore::Options{folder / "Vocabulary.json", folder / "HistoryWordFavorites.json", {}},
        std::move(loaded));
}

}  // namespace lumenvale::testing
