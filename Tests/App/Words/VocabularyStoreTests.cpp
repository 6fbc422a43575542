/*
 * Exercises the vocabulary store against real files in a temporary folder: the favourite and
 * mastered lists, their JSON file, the older favourites file it takes over from, and the read-only
 * core list. Words are normalised on the way in, changes show in memory at once, and flush() is
 * called before the file is inspected so that saves have been carried out. A file that cannot be
 * decoded is preserved under another name before it is first overwritten. The last two tests cover
 * the process-wide store, which is read on a worker and installed on the main executor.
 */
#include "App/Words/VocabularyStore.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {

using Words = VocabularyStore::WordList;

class VocabularyStoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder / "Vocabulary.json"; }
    std::filesystem::path legacy() const { return folder / "HistoryWordFavorites.json"; }

    // The resource function looks in the map when it is called, so a test has to fill resources
    // before it makes the store. It captures the fixture and must not be used after the fixture is
    // gone.
    VocabularyStore::Options options() {
        return {file(), legacy(), [this](const std::string& path) -> std::optional<std::string> {
                    const auto found = resources.find(path);
                    if (found == resources.end()) return std::nullopt;
                    return found->second;
                }};
    }
    std::unique_ptr<VocabularyStore> make() { return std::make_unique<VocabularyStore>(options()); }

    static void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::filesystem::path& path) { return TemporaryFolder::readAll(path); }
    // Finds the renamed copies of an undecodable file by prefix, because the rest of the name is
    // not fixed here.
    std::vector<std::filesystem::path> setAside() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.path().filename().string().starts_with("Vocabulary.json.unreadable-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    TemporaryFolder folder;
    std::map<std::string, std::string> resources;
    // Captures log entries for the length of a test, so failures can be checked by count and text.
    ScopedRecordingLog log;
};

namespace {

// The exact text is compared, including spacing, key order and the absent final newline, so a
// formatting change in the writer shows up here.
TEST_F(VocabularyStoreTest, AddingAFavouriteNormalisesItAndARepeatChangesNothing) {
    auto store = make();
    store->addFavorite("  Apple\n");
    EXPECT_EQ(store->favoriteWords.get(), Words{"apple"});
    store->flush();
    EXPECT_EQ(read(file()),
              "{\n  \"favoriteWords\" : [\n    \"apple\"\n  ],\n  \"masteredWords\" : []\n}");

    // With the file deleted, any save would bring it back. Its absence after flush() proves that
    // the repeated word caused no write.
    std::filesystem::remove(file());
    store->addFavorite("APPLE");
    store->flush();
    EXPECT_EQ(store->favoriteWords.get(), Words{"apple"});
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// The result tells whether the list changed: false for a word that normalises to nothing, and for
// "b " once "B" has been stored as "b". New words go to the front, hence b before a.
TEST_F(VocabularyStoreTest, MarkingMasteredRefusesEmptyAndKnownWords) {
    auto store = make();
    EXPECT_FALSE(store->markMastered(""));
    EXPECT_FALSE(store->markMastered(" \t\n"));
    store->flush();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_TRUE(store->markMastered("a"));
    EXPECT_TRUE(store->markMastered("B"));
    EXPECT_FALSE(store->markMastered("b "));
    EXPECT_EQ(store->masteredWords.get(), (Words{"b", "a"}));
}

// An empty word returns before saving, but a word that is merely absent still rewrites the file.
// Deleting the file first makes the two cases distinguishable.
TEST_F(VocabularyStoreTest, RemovingSavesEvenWhenNothingWasRemoved) {
    auto store = make();
    store->addFavorite("kiwi");
    store->flush();
    const std::string saved = read(file());
    std::filesystem::remove(file());
    store->removeFavorite("");
    store->flush();
    EXPECT_FALSE(std::filesystem::exists(file()));
    store->removeFavorite("pear");
    store->flush();
    // "pear" was not in the list, so the rewritten file has the same content as before.
    EXPECT_EQ(read(file()), saved);
    store->removeFavorite(" KIWI");
    EXPECT_TRUE(store->favoriteWords.get().empty());
}

TEST_F(VocabularyStoreTest, TheTwoListsAreIndependent) {
    auto store = make();
    store->markMastered("tree");
    store->addFavorite("tree");
    EXPECT_TRUE(store->isMastered("Tree"));
    EXPECT_TRUE(store->isFavorite("TREE "));
    store->removeMastered("tree");
    EXPECT_FALSE(store->isMastered("tree"));
    EXPECT_TRUE(store->isFavorite("tree"));
    EXPECT_FALSE(store->isFavorite(""));
}

// "Go" and "go " both become "go" and the first position is kept, the empty string is dropped, and
// lowercasing reaches beyond ASCII, as "Ünter" shows. File order is kept, and the unknown key
// "extra" does not make the file invalid.
TEST_F(VocabularyStoreTest, LoadsNormalisedListsWithoutRepeats) {
    write(file(), R"({"masteredWords": ["Go", "go ", " Ünter", "", "b"], "favoriteWords": ["x\/y"], "extra": 1})");
    auto store = make();
    EXPECT_EQ(store->masteredWords.get(), (Words{"go", "ünter", "b"}));
    EXPECT_EQ(store->favoriteWords.get(), Words{"x/y"});
    store->addFavorite("a/b");
    store->flush();
    // The writer escapes a slash as "\/", and the reader accepts that form, as "x\/y" above shows.
    EXPECT_NE(read(file()).find(R"("a\/b")"), std::string::npos);
}

// The takeover happens only while Vocabulary.json does not exist. The store saves the result
// straight away, without any change by the user, and that new file is what keeps the legacy list
// from being read again.
TEST_F(VocabularyStoreTest, TakesOverLegacyFavouritesOnceAndLeavesTheLegacyFileAlone) {
    const std::string legacyText = R"({"words": ["Hello", "world", "hello"]})";
    write(legacy(), legacyText);
    {
        auto store = make();
        EXPECT_EQ(store->favoriteWords.get(), (Words{"hello", "world"}));
        EXPECT_TRUE(store->masteredWords.get().empty());
        store->flush();
    }
    EXPECT_EQ(read(file()),
              "{\n  \"favoriteWords\" : [\n    \"hello\",\n    \"world\"\n  ],\n  \"masteredWords\" : []\n}");
    EXPECT_EQ(read(legacy()), legacyText);

    // From now on Vocabulary.json rules.
    write(legacy(), R"({"words": ["other"]})");
    auto again = make();
    EXPECT_EQ(again->favoriteWords.get(), (Words{"hello", "world"}));
}

// The four texts fail in different ways: a missing key, a number among the words, an array at the
// top level, and broken JSON. Decoding is all or nothing, so the valid "masteredWords" in the
// second text is not kept.
TEST_F(VocabularyStoreTest, AFileThatDoesNotDecodeFallsBackToTheLegacyFile) {
    write(legacy(), R"({"words": ["legacy"]})");
    for (const std::string text : {R"({"favoriteWords": ["a"]})", R"({"masteredWords": ["a"], "favoriteWords": [1]})",
                                   "[]", "{not json"}) {
        write(file(), text);
        auto store = make();
        EXPECT_EQ(store->favoriteWords.get(), Words{"legacy"}) << text;
        EXPECT_TRUE(store->masteredWords.get().empty());
        store->flush();
        // Nothing is saved at start over a file that exists.
        EXPECT_EQ(read(file()), text);
    }
    std::filesystem::remove(legacy());
    // Vocabulary.json still holds the last broken text and the legacy file is gone, so both
    // sources fail and the store starts empty instead of throwing.
    auto store = make();
    EXPECT_TRUE(store->favoriteWords.get().empty());
}

// The original bytes must survive, since the store started without them and its first save would
// otherwise replace them for good.
TEST_F(VocabularyStoreTest, AnUndecodableFileIsMovedAsideBeforeTheFirstWrite) {
    write(file(), "{\"masteredWords\": [\"lost\"");
    auto store = make();
    store->addFavorite("new");
    store->addFavorite("newer");
    store->flush();
    const auto kept = setAside();
    // Two changes but one copy: only the first write moves the file.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read(kept[0]), "{\"masteredWords\": [\"lost\"");
    EXPECT_NE(read(file()).find("newer"), std::string::npos);
    const auto entries = log.backend().entries();
    // The move is reported once, and the message contains the new path so that the user can find
    // the old data.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, "app");
    EXPECT_NE(entries[0].message.find(kept[0].string()), std::string::npos);

    // The new file decodes: later writes never move it.
    store->removeFavorite("new");
    store->flush();
    EXPECT_EQ(setAside().size(), 1u);
}

// Whether to move the file is decided by its content at the time of the first write, not by the
// failure seen at load. Here "garbage" has been replaced by valid JSON in between, so the file is
// simply overwritten.
TEST_F(VocabularyStoreTest, AFileMendedBeforeTheFirstWriteIsNotMoved) {
    write(file(), "garbage");
    auto store = make();
    write(file(), R"({"masteredWords": [], "favoriteWords": []})");
    store->addFavorite("word");
    store->flush();
    EXPECT_TRUE(setAside().empty());
    EXPECT_NE(read(file()).find("word"), std::string::npos);
}

TEST_F(VocabularyStoreTest, AFailedSaveIsLoggedAndTheChangeStays) {
    // A regular file where the folder should be: no write can succeed, whoever runs the test.
    write(folder / "blocked", "");
    // No resource function is given, which the store must accept.
    VocabularyStore store({folder / "blocked" / "Vocabulary.json", legacy(), {}});
    // Reports success because the list in memory changed; a failing save neither undoes it nor
    // alters the result.
    EXPECT_TRUE(store.markMastered("stay"));
    store.flush();
    EXPECT_EQ(store.masteredWords.get(), Words{"stay"});
    const auto entries = log.backend().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogMessageType::error);
    EXPECT_EQ(entries[0].category, "app");
    EXPECT_TRUE(entries[0].message.starts_with("Vocabulary save failed: ")) << entries[0].message;
}

// The copy in the Vocabulary folder wins over the one at the root. CRLF endings, blank lines and
// outer spaces disappear, and "the" and "OF" are dropped as repeats, which leaves three words in
// file order.
TEST_F(VocabularyStoreTest, TheCoreListComesFromTheVocabularyFolderThenTheRoot) {
    EXPECT_TRUE(make()->coreWords.get().empty());
    resources["core-5000.txt"] = "root\n";
    EXPECT_EQ(make()->coreWords.get(), Words{"root"});
    resources["Vocabulary/core-5000.txt"] = "The\r\nof\n\n  and \nthe\nOF";
    EXPECT_EQ(make()->coreWords.get(), (Words{"the", "of", "and"}));
    // The byte FF can never occur in UTF-8. It voids the whole list, and the root copy, still
    // present, is not used instead.
    resources["Vocabulary/core-5000.txt"] = "bad\xff\n";
    EXPECT_TRUE(make()->coreWords.get().empty());
}

// The callback runs when the executor is drained, by which time get() agrees with the value
// delivered. Subscribing does not deliver the current list: the first entry seen is {"one"}, not
// an empty one.
TEST_F(VocabularyStoreTest, SubscribersOnAnExecutorReadTheNewList) {
    auto store = make();
    ManualExecutor gui;
    std::vector<Words> seen;
    auto subscription = store->favoriteWords.subscribe(gui, [&](const Words& words) { seen.push_back(words); });
    store->addFavorite("one");
    gui.runUntilIdle();
    store->addFavorite("two");
    gui.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<Words>{{"one"}, {"two", "one"}}));
    EXPECT_EQ(store->favoriteWords.get(), seen.back());
}

}  // namespace

// Empties the process's shared store around each test.
class VocabularyStoreSharedTest : public VocabularyStoreTest {
protected:
    // The slot is emptied first so that a store left by an earlier test is not reused. The base
    // override sends the standard paths into the temporary folder, and its old value has to be
    // read before it is replaced.
    void SetUp() override {
        VocabularyStore::sharedSlot().reset();
        previousBase_ = LumenvalePaths::appSupportBaseOverride();
        LumenvalePaths::setAppSupportBaseOverride(folder.path());
        VocabularyStore::setStandardResources(options().resources);
    }
    void TearDown() override {
        VocabularyStore::sharedSlot().reset();
        // The installed function captures this fixture, so it must be removed before the fixture
        // is destroyed.
        VocabularyStore::setStandardResources({});
        LumenvalePaths::setAppSupportBaseOverride(previousBase_);
    }

    std::optional<std::filesystem::path> previousBase_;
};

namespace {

TEST_F(VocabularyStoreSharedTest, StartUpReadsOnAWorkerAndInstallsOnTheMainExecutor) {
    write(file(), R"({"masteredWords": ["alpha"], "favoriteWords": []})");
    resources["Vocabulary/core-5000.txt"] = "time\nyear\n";
    ManualExecutor worker;
    ManualExecutor main;
    VocabularyStore::loadSharedInBackground(worker, main);
    // Nothing reaches the main executor until the worker has finished reading, so main has no task
    // to run yet.
    EXPECT_EQ(main.runUntilIdle(), 0u);
    worker.runUntilIdle();
    main.runUntilIdle();
    EXPECT_EQ(VocabularyStore::shared().masteredWords.get(), Words{"alpha"});
    EXPECT_EQ(VocabularyStore::shared().coreWords.get(), (Words{"time", "year"}));
    EXPECT_EQ(VocabularyStore::shared().fileURL(), file());
}

// Two loads compete here. The worker has read "alpha" but its install is still waiting on main
// when shared() is called, which loads the file itself.
TEST_F(VocabularyStoreSharedTest, AUseBeforeTheInstallLoadsInPlaceAndKeepsItsStore) {
    write(file(), R"({"masteredWords": ["alpha"], "favoriteWords": []})");
    ManualExecutor worker;
    ManualExecutor main;
    VocabularyStore::loadSharedInBackground(worker, main);
    worker.runUntilIdle();
    // Changing the file between the loads makes it visible which of them a store came from.
    write(file(), R"({"masteredWords": ["beta"], "favoriteWords": []})");
    VocabularyStore& inPlace = VocabularyStore::shared();
    EXPECT_EQ(inPlace.masteredWords.get(), Words{"beta"});
    main.runUntilIdle();
    // The late install must give way. Replacing the store would leave inPlace dangling and discard
    // changes made through it.
    EXPECT_EQ(&VocabularyStore::shared(), &inPlace);
    EXPECT_EQ(VocabularyStore::shared().masteredWords.get(), Words{"beta"});
    VocabularyStore::flushShared();
}

}  // namespace
}  // namespace lumenvale
