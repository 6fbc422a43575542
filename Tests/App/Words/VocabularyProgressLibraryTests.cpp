/*
 * Covers the progress library's stored name, its two localised titles and its word lookup. A title
 * comes from two separate lookups in the shared Localizer, one for a format containing "%@" and
 * one for the library name put in its place. Lookup normalises the word and searches the core list
 * held by a VocabularyStore.
 */
#include "App/Words/VocabularyProgressLibrary.hpp"

#include <gtest/gtest.h>

#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

TEST(VocabularyProgressLibraryTests, TitlesPutTheLibraryNameIntoTheFormat) {
    EXPECT_EQ(toString(VocabularyProgressLibrary::core), "core");
    EXPECT_EQ(vocabularyProgressLibraryFromString("core"), VocabularyProgressLibrary::core);
    EXPECT_EQ(vocabularyProgressLibraryFromString("Core"), std::nullopt);
    EXPECT_EQ(masteryTitle(VocabularyProgressLibrary::core), "高频掌握率");
    EXPECT_EQ(hitTitle(VocabularyProgressLibrary::core), "高频命中");
}

TEST(VocabularyProgressLibraryTests, FormatAndNameAreLookedUpApart) {
    Localizer& localizer = Localizer::shared();
    // The Localizer is shared by the whole process, so the language is saved here and put back at
    // the end; otherwise later tests would see the "x-test" titles.
    const std::string language = localizer.language();
    // "高频" becomes "Core" and "%@掌握率" becomes "%@ mastered", which combine to "Core mastered". The
    // hit format is left out on purpose of the table's third case below.
    localizer.addTable("x-test", {{"%@掌握率", "%@ mastered"}, {"高频", "Core"}});
    localizer.setLanguage("x-test");
    EXPECT_EQ(masteryTitle(VocabularyProgressLibrary::core), "Core mastered");
    // No entry for the hit format: the key itself, still with the looked-up name.
    EXPECT_EQ(hitTitle(VocabularyProgressLibrary::core), "Core命中");
    localizer.setLanguage(language);
}

TEST(VocabularyProgressLibraryTests, ContainsComparesTheNormalisedWordWithTheCoreList) {
    TemporaryFolder folder;
    // The loader gives the same two words for whatever name it is asked, so the test does not
    // depend on where the list is stored.
    VocabularyStore store({folder / "Vocabulary.json", folder / "HistoryWordFavorites.json",
                           [](const std::string&) -> std::optional<std::string> { return "apple\nbanana\n"; }});
    // With an empty list the two negative checks below would pass without testing anything.
    ASSERT_FALSE(store.coreWords.get().empty());
    EXPECT_TRUE(contains(VocabularyProgressLibrary::core, " Apple\n", store));
    EXPECT_TRUE(contains(VocabularyProgressLibrary::core, "banana", store));
    EXPECT_FALSE(contains(VocabularyProgressLibrary::core, "cherry", store));
    // Normalises to an empty word, which is never a member.
    EXPECT_FALSE(contains(VocabularyProgressLibrary::core, "  ", store));
}

}  // namespace
}  // namespace lumenvale
