#include <gtest/gtest.h>

#include <set>

#include "App/Words/VocabularyStore.hpp"
#include "Platform/Language/WordNetLemmatizer.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// The list the panel compares lemmas with: five thousand distinct words, each already normalised and its own lemma.
TEST(VocabularyStoreCoreList, ShipsFiveThousandDistinctLemmas) {
    const std::filesystem::path path = LUMENVALE_CORE_WORD_LIST;
    const auto lines = TemporaryFolder::readLines(path);
    ASSERT_EQ(lines.size(), 5000u);
    const auto shared = WordNetLemmatizer::shared();
    const WordNetLemmatizer& lemmatizer = *shared;
    ASSERT_TRUE(lemmatizer.hasData());
    std::set<std::string> seen;
    for (const auto& line : lines) {
        EXPECT_EQ(VocabularyStore::normalizedWord(line), line);
        EXPECT_TRUE(seen.insert(line).second) << line << " is listed twice";
        EXPECT_EQ(lemmatizer.lemma(line), line);
    }
    // Loaded through the store, nothing is lost to normalisation.
    const std::string text = TemporaryFolder::readAll(path);
    TemporaryFolder folder;
    VocabularyStore store({folder / "Vocabulary.json", folder / "HistoryWordFavorites.json",
                           [&](const std::string& name) -> std::optional<std::string> {
                               if (name == "Vocabulary/core-5000.txt") return text;
                               return std::nullopt;
                           }});
    EXPECT_EQ(store.coreWords.get(), lines);
}

}  // namespace
}  // namespace lumenvale
