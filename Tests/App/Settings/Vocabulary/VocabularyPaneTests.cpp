/*
 * Tests the vocabulary pane's logic without widgets: search, numbering, mastery figures, texts,
 * and what the rows offer and do. The pane reads and changes a real store in a temporary folder,
 * and its own setters announce a change at once. Changes made in the store or the preferences are
 * announced through an executor that runs only when a test tells it to. That lets the tests count
 * redraws exactly and destroy the pane while one is still waiting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "App/Settings/Vocabulary/VocabularyPane.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Settings/Vocabulary/VocabularyTestStore.hpp"

namespace lumenvale {
namespace {

using PaneWords = VocabularyStore::WordList;

// A pane over a store in a temporary folder, seeded with the given lists.
class VocabularyPaneTest : public ::testing::Test {
protected:
    // May be called several times in one test to start over with new lists. The pane goes before
    // the store it was built over, and the executor and preferences carry on across calls.
    void seed(PaneWords mastered, PaneWords favorites = {}, PaneWords core = {}) {
        pane.reset();
        store.reset();
        store = testing::makeVocabularyStore(folder, std::move(mastered), std::move(favorites), std::move(core));
        pane = std::make_unique<VocabularyPane>(*store, preferences, executor);
    }

    // Reduces the displayed entries to pairs of ordinal and word, so one comparison covers
    // filtering, order and numbering.
    static std::vector<std::pair<int, std::string>> shown(const VocabularyPane& pane) {
        std::vector<std::pair<int, std::string>> found;
        for (const auto& entry : pane.displayedWordEntries()) found.emplace_back(entry.ordinal, entry.word);
        return found;
    }

    TemporaryFolder folder;
    // Declared before the store and the pane, so it is destroyed after them.
    ManualExecutor executor;
    InMemoryDefaultsStore defaults;
    VocabularyPreferences preferences{defaults};
    std::unique_ptr<VocabularyStore> store;
    std::unique_ptr<VocabularyPane> pane;
};

TEST(VocabularyPaneTabTest, TextValuesTitlesAndEntryIdentity) {
    EXPECT_EQ(vocabularyPaneTabFromString("favorites"), VocabularyPaneTab::favorites);
    // Parsing is case-sensitive: "Mastered" with a capital is no tab and gives nullopt.
    EXPECT_EQ(vocabularyPaneTabFromString("Mastered"), std::nullopt);
    EXPECT_EQ(title(VocabularyPaneTab::mastered, VocabularyProgressLibrary::core), "已掌握");
    EXPECT_EQ(title(VocabularyPaneTab::favorites, VocabularyProgressLibrary::core), "收藏词");
    EXPECT_EQ(title(VocabularyPaneTab::progress, VocabularyProgressLibrary::core), "高频词");
    EXPECT_EQ((VocabularyWordEntry{3, "apple"}.id()), "3-apple");
}

TEST_F(VocabularyPaneTest, SearchKeepsOrdinalsOfTheWholeList) {
    seed({"grape", "plum", "apple"});
    // Spaces, tabs and line breaks around the search are dropped, and blank input shows
    // everything. A match may lie anywhere in the word: "ap" finds "grape" as well as "apple".
    // Ordinals are positions in the whole list, so a filtered list can show 1 and 3.
    const struct {
        std::string search;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {"  AP  ", {{1, "grape"}, {3, "apple"}}},
        {"ap", {{1, "grape"}, {3, "apple"}}},
        {"   ", {{1, "grape"}, {2, "plum"}, {3, "apple"}}},
        {"\nPLUM\t", {{2, "plum"}}},
        {"kiwi", {}},
    };
    for (const auto& c : cases) {
        pane->setSearchText(c.search);
        EXPECT_EQ(shown(*pane), c.expected) << "search: " << c.search;
    }
}

TEST_F(VocabularyPaneTest, SearchFoldsCaseBeyondAscii) {
    seed({"straße", "café", "naïve"});
    pane->setSearchText("CAFÉ");
    EXPECT_EQ(shown(*pane), (std::vector<std::pair<int, std::string>>{{2, "café"}}));
    // Case is folded for accented letters too, but accents still count: "É" matches "é", while a
    // plain "e" does not.
    EXPECT_TRUE(VocabularyPane::wordMatches("ÉCOLE", "éco"));
    EXPECT_FALSE(VocabularyPane::wordMatches("ecole", "éco"));
}

TEST_F(VocabularyPaneTest, MasterySummaryCountsOnlyMasteredCoreWords) {
    // The core list has five entries but "apple" twice, so four distinct words count. "zyzzyva" is
    // mastered but not a core word, which leaves 1 of 4, or 0.25.
    seed({"zyzzyva", "apple"}, {}, {"apple", "be", "apple", "can", "do"});
    const auto summary = pane->progressMasterySummary();
    EXPECT_EQ(summary, (VocabularyPane::MasterySummary{1, 4, 0.25}));
    EXPECT_EQ(pane->masteryCountLine(summary), "1/4 个高频词");

    // Without core words the summary equals a default one, so nothing is divided by zero.
    seed({"apple"});
    EXPECT_EQ(pane->progressMasterySummary(), VocabularyPane::MasterySummary{});
    EXPECT_EQ(pane->masteryCountLine(pane->progressMasterySummary()), "0/0 个高频词");
    EXPECT_EQ(VocabularyPane::percentText(0), "0%");
    EXPECT_EQ(VocabularyPane::progressFillWidth(300, 0), 0);

    PaneWords core;
    for (int i = 0; i < 4000; ++i) core.push_back("w" + std::to_string(i));
    seed({"w7"}, {}, core);
    const auto one = pane->progressMasterySummary();
    // 1 of 4000 is 0.025%, which rounds to "0%". The bar would be 300 × 0.00025 = 0.075 wide and
    // is raised to 6, so that some progress can be seen.
    EXPECT_EQ(VocabularyPane::percentText(one.fraction), "0%");
    EXPECT_EQ(VocabularyPane::progressFillWidth(300, one.fraction), 6);
    EXPECT_EQ(pane->masteryCountLine(one), "1/4000 个高频词");
}

TEST(VocabularyPanePercentTest, RoundsHalvesAwayFromZeroWithinTheScale) {
    // 0.125 is 12.5% and gives 13, where rounding halves to even would give 12. Values outside 0
    // to 1 are held to the ends, and NaN counts as 0.
    const std::pair<double, const char*> cases[] = {
        {0.125, "13%"}, {0.004, "0%"}, {0.005, "1%"}, {0.994, "99%"},       {0.995, "100%"},
        {1.0, "100%"},  {1.7, "100%"}, {-0.3, "0%"},  {std::nan(""), "0%"},
    };
    for (const auto& [fraction, text] : cases) EXPECT_EQ(VocabularyPane::percentText(fraction), text) << fraction;
    EXPECT_EQ(VocabularyPane::progressFillWidth(200, 0.5), 100);
    EXPECT_EQ(VocabularyPane::progressFillWidth(200, 1.5), 200);
}

TEST_F(VocabularyPaneTest, TabClicksClearSearchAndDraftAlsoOnTheSelectedTab) {
    seed({"apple"});
    int sends = 0;
    const auto subscription = pane->changed.connect([&] { ++sends; });
    // The mastered tab is already selected at the start, so the first pass covers a click on the
    // current tab and the second a real change.
    for (const auto tab : {VocabularyPaneTab::mastered, VocabularyPaneTab::progress}) {
        pane->setSearchText("ap");
        pane->setDraftWord("pear");
        pane->clickTab(tab);
        EXPECT_EQ(pane->selectedTab(), tab);
        EXPECT_EQ(pane->searchText(), "");
        EXPECT_EQ(pane->draftWord(), "");
    }
    // Two passes of three calls each. A tab click clears two texts and may change the tab, yet
    // announces only once.
    EXPECT_EQ(sends, 6);
    EXPECT_FALSE(pane->showsAddField());
}

TEST_F(VocabularyPaneTest, AddingTheDraftWord) {
    seed({"grape"}, {"plum"});
    pane->setDraftWord("  Apple ");
    ASSERT_TRUE(pane->canAddDraftWord());
    pane->addDraftWord();
    EXPECT_EQ(store->masteredWords.get(), (PaneWords{"apple", "grape"}));
    EXPECT_EQ(pane->draftWord(), "");
    EXPECT_EQ(shown(*pane), (std::vector<std::pair<int, std::string>>{{1, "apple"}, {2, "grape"}}));

    // A word the list holds already: the field empties, the list stays.
    pane->setDraftWord("GRAPE");
    pane->addDraftWord();
    EXPECT_EQ(store->masteredWords.get(), (PaneWords{"apple", "grape"}));
    EXPECT_EQ(pane->draftWord(), "");

    // Spaces only: nothing to add, the typed text stays.
    pane->setDraftWord(" \n ");
    EXPECT_FALSE(pane->canAddDraftWord());
    pane->addDraftWord();
    EXPECT_EQ(pane->draftWord(), " \n ");
    EXPECT_EQ(store->masteredWords.get(), (PaneWords{"apple", "grape"}));

    // On the favourites tab a mastered word becomes a favourite too, and stays mastered.
    pane->clickTab(VocabularyPaneTab::favorites);
    EXPECT_EQ(pane->addPlaceholder(), "手动收藏一个词");
    pane->setDraftWord("apple");
    pane->addDraftWord();
    EXPECT_EQ(store->favoriteWords.get(), (PaneWords{"apple", "plum"}));
    EXPECT_EQ(store->masteredWords.get(), (PaneWords{"apple", "grape"}));
    // The core list was seeded empty, so this row has the mastered and favourite badges but no
    // high-frequency one.
    const auto row = pane->row(pane->displayedWordEntries().front());
    EXPECT_EQ(row.badges(), (std::vector<VocabularyWordRow::Badge>{{"已掌握", VocabularyRowTint::accentHi},
                                                                   {"收藏", VocabularyRowTint::favorite}}));
}

TEST_F(VocabularyPaneTest, ListTextsByTabAndSearch) {
    seed({}, {}, {});
    const struct {
        VocabularyPaneTab tab;
        const char* search;
        const char* subtitle;
        const char* symbol;
        const char* heading;
        const char* empty;
    } cases[] = {
        {VocabularyPaneTab::mastered, "", "手动添加，或从任意词汇列表点击掌握。", "text.badge.plus", "当前列表是空的",
         "在上方添加，或从收藏词、高频词、历史词汇里点击掌握。"},
        {VocabularyPaneTab::favorites, "", "来自历史记录右侧词汇面板的收藏，也可以手动补充。", "text.badge.plus",
         "当前列表是空的", "在历史记录右侧词汇面板点击星标即可加入。"},
        {VocabularyPaneTab::progress, "", "内置高频词", "text.badge.plus", "当前列表是空的", "词库资源未加载。"},
        // Spaces filter nothing but still count as a search.
        {VocabularyPaneTab::mastered, "  ", "手动添加，或从任意词汇列表点击掌握。", "magnifyingglass", "没有匹配项",
         "换一个关键词试试。"},
        {VocabularyPaneTab::progress, "x", "内置高频词", "magnifyingglass", "没有匹配项", "换一个关键词试试。"},
    };
    for (const auto& c : cases) {
        // The tab click must come first, because it clears the search that the next line sets.
        pane->clickTab(c.tab);
        pane->setSearchText(c.search);
        EXPECT_EQ(pane->listSubtitle(), c.subtitle);
        EXPECT_EQ(pane->emptySymbol(), c.symbol);
        EXPECT_EQ(pane->emptyHeading(), c.heading);
        EXPECT_EQ(pane->emptySubtitle(), c.empty);
    }
    // Numbers are written without a thousands separator.
    EXPECT_EQ(VocabularyPane::countPillText(0), "0 个");
    EXPECT_EQ(VocabularyPane::countPillText(12345), "12345 个");
}

TEST_F(VocabularyPaneTest, RowValuesByTab) {
    seed({"apple", "zyzzyva"}, {"apple", "kiwi", "be"}, {"apple", "be", "can"});
    using Button = VocabularyWordRow::Button;
    const Button remove{"移除", "trash", VocabularyRowTint::danger, VocabularyRowAction::removeMastered};
    // A mastered word's button differs from the one below only in label and tint; both carry the
    // same action.
    const Button mastered{"已掌握", "checkmark", VocabularyRowTint::accentHi, VocabularyRowAction::master};
    const Button master{"掌握", "checkmark", VocabularyRowTint::secondary, VocabularyRowAction::master};
    const Button unfavorite{"取消收藏", "star.slash", VocabularyRowTint::secondary,
                            VocabularyRowAction::removeFavorite};

    // Selects the tab as a side effect, and the row it returns is a value, so later tab changes do
    // not alter it. A missing word is recorded as a failure and gives an empty row, so the test
    // goes on.
    auto rowOf = [&](VocabularyPaneTab tab, const std::string& word) {
        pane->clickTab(tab);
        for (const auto& entry : pane->displayedWordEntries()) {
            if (entry.word == word) return pane->row(entry);
        }
        ADD_FAILURE() << word;
        return VocabularyWordRow{};
    };
    auto zyzzyva = rowOf(VocabularyPaneTab::mastered, "zyzzyva");
    EXPECT_EQ(zyzzyva.rowSubtitle(), "个人词库");
    EXPECT_EQ(zyzzyva.buttons(), std::vector<Button>{remove});
    EXPECT_EQ(rowOf(VocabularyPaneTab::mastered, "apple").rowSubtitle(), "同时属于高频词");

    auto kiwi = rowOf(VocabularyPaneTab::favorites, "kiwi");
    EXPECT_EQ(kiwi.buttons(), (std::vector<Button>{master, unfavorite}));
    EXPECT_EQ(kiwi.rowSubtitle(), "个人词库");
    EXPECT_EQ(rowOf(VocabularyPaneTab::favorites, "be").rowSubtitle(), "同时属于高频词");

    auto can = rowOf(VocabularyPaneTab::progress, "can");
    EXPECT_EQ(can.rowSubtitle(), "内置高频词");
    EXPECT_EQ(can.badges(), (std::vector<VocabularyWordRow::Badge>{{"高频", VocabularyRowTint::progress}}));
    auto apple = rowOf(VocabularyPaneTab::progress, "apple");
    EXPECT_EQ(apple.buttons(), std::vector<Button>{mastered});
    // Apple is mastered, a favourite and a core word, so it has one badge for each.
    EXPECT_EQ(apple.badges().size(), 3u);

    // Marking from the favourites tab keeps the favourite; the row's button then reads 已掌握.
    pane->clickTab(VocabularyPaneTab::favorites);
    // kiwi was read before this change and still describes an unmastered word. The same old row is
    // used again for removeFavorite, so perform must work from a row that is out of date.
    pane->perform(kiwi, VocabularyRowAction::master);
    EXPECT_EQ(store->masteredWords.get(), (PaneWords{"kiwi", "apple", "zyzzyva"}));
    EXPECT_EQ(rowOf(VocabularyPaneTab::favorites, "kiwi").buttons(), (std::vector<Button>{mastered, unfavorite}));
    pane->perform(kiwi, VocabularyRowAction::removeFavorite);
    EXPECT_EQ(store->favoriteWords.get(), (PaneWords{"apple", "be"}));
}

TEST_F(VocabularyPaneTest, RemovingTheFirstRenumbersAndStoreChangesRedrawOnTheMainExecutor) {
    seed({"one", "two", "three"});
    int sends = 0;
    const auto subscription = pane->changed.connect([&] { ++sends; });
    pane->perform(pane->row(pane->displayedWordEntries().front()), VocabularyRowAction::removeMastered);
    store->addFavorite("kiwi");
    // The store has already changed twice, but the pane has only queued its redraw; nothing is
    // sent until the executor runs.
    EXPECT_EQ(sends, 0);
    executor.runUntilIdle();
    EXPECT_EQ(sends, 1);  // two changes in one turn, one redraw
    EXPECT_EQ(shown(*pane), (std::vector<std::pair<int, std::string>>{{1, "two"}, {2, "three"}}));

    preferences.setPronunciationSource(VocabularyPronunciationSource::oxfordUK);
    executor.runUntilIdle();
    EXPECT_EQ(sends, 2);

    // A pane that is gone gets no late redraw.
    store->markMastered("late");
    pane.reset();
    executor.runUntilIdle();
}

}  // namespace
}  // namespace lumenvale
