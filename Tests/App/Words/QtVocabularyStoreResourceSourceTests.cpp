/*
 * Checks that the core word list can be read from the program itself, and that a VocabularyStore
 * given the same reader loads all of it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "App/Words/QtVocabularyStoreResourceSource.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// The core list is compiled into the program, where the store's resource source finds it.
TEST(QtVocabularyStoreResourceSource, ReadsTheCompiledInCoreList) {
    const auto text = QtVocabularyStoreResourceSource::read("Vocabulary/core-5000.txt");
    ASSERT_TRUE(text.has_value());
    // Each word's line ends in a newline, the last one too.
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 5000);
    // The folder is part of the name; the bare file name finds nothing.
    EXPECT_EQ(QtVocabularyStoreResourceSource::read("core-5000.txt"), std::nullopt);
    EXPECT_EQ(QtVocabularyStoreResourceSource::read("Vocabulary/missing.txt"), std::nullopt);

    TemporaryFolder folder;
    VocabularyStore store({folder / "Vocabulary.json", folder / "HistoryWordFavorites.json",
                           QtVocabularyStoreResourceSource::read});
    // One word for each line counted above, so none was dropped while loading.
    EXPECT_EQ(store.coreWords.get().size(), 5000u);
}

}  // namespace
}  // namespace lumenvale
