/*
 * Tests the model behind the word statistics panel: the display state, the word lists, the search,
 * the texts, the steps through a word's occurrences and the delayed marking of words as mastered.
 * Entries first lose short and mastered lemmas, are then split by the core list into two buckets,
 * and the chosen bucket is narrowed by the search. The model does not move the selection itself;
 * it calls back, and the active word and cursor return to it through its inputs. Store, timers and
 * committer belong to the rig, so a mark can still be committed once the model is gone. Countdowns
 * move when a test advances the timers.
 */
#include "App/History/WordStats/HistoryWordStatsPanelModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Tests/App/History/WordStatsPanelRig.hpp"

namespace lumenvale {
namespace history_word_stats_panel_model_tests {

using Model = HistoryWordStatsPanelModel;
using Direction = HistoryWordStatsNavigationDirection;
using testing::WordStatsPanelRig;

// Holds the rig and records the model's callbacks, so a test can check what the model asks of its
// owner. Tests that need another core list, or no model object at all, do without this fixture.
class HistoryWordStatsPanelModelTest : public ::testing::Test {
protected:
    // Everything here comes from the rig, which outlives a model made in a test body. State in the
    // store can therefore be checked after the model is destroyed.
    Model::Environment environment() {
        return {.timers = rig.timers,
                .clock = rig.clock,
                .store = *rig.store,
                .preferences = rig.preferences,
                .committer = rig.committer};
    }

    // The inputs describe a finished recording with source text: loading and live keep their
    // defaults. The callbacks write into the fixture, so the model must not be used after it.
    std::unique_ptr<Model> make(std::shared_ptr<const HistoryWordStats> stats) {
        Model::Inputs inputs;
        inputs.stats = std::move(stats);
        inputs.hasSourceText = true;
        inputs.onVocabularyNavigate = [this](const Model::Entry& entry, Direction direction) {
            navigations.emplace_back(entry.lemma, direction);
        };
        inputs.onVocabularyClear = [this](const Model::Entry& entry) { clears.push_back(entry.lemma); };
        return std::make_unique<Model>(environment(), std::move(inputs));
    }

    // The lists hold pointers to entries, so the lemmas are copied out for comparison. Their order
    // is kept, which means the expectations below fix the order of the lists too.
    static std::vector<std::string> lemmas(const Model::EntryList& entries) {
        std::vector<std::string> result;
        for (const auto* entry : entries) result.push_back(entry->lemma);
        return result;
    }

    WordStatsPanelRig rig;
    std::vector<std::pair<std::string, Direction>> navigations;
    std::vector<std::string> clears;
};

// The conditions are tried in the order live, loading, countable statistics. If none holds, the
// source text decides: present gives nothingCountable, absent gives noSourceText, and missing
// statistics count the same as empty ones.
TEST(HistoryWordStatsPanelModelStates, TheFirstConditionThatHoldsPicksTheDisplayState) {
    using S = Model::DisplayState;
    // Neither has a vocabulary entry; the 5 and the 0 alone tell them apart. An empty word list
    // therefore does not hide the statistics by itself.
    const auto counted = WordStatsPanelRig::stats({}, 5);
    const auto empty = WordStatsPanelRig::stats({}, 0);
    struct Case {
        std::shared_ptr<const HistoryWordStats> stats;
        bool loading, live, source;
        S expected;
    };
    const Case cases[] = {
        {counted, false, true, true, S::live},  // live wins over present statistics
        {counted, true, false, true, S::loading},
        {counted, false, false, false, S::statistics},
        {empty, false, false, true, S::nothingCountable},
        {empty, false, false, false, S::noSourceText},
        {nullptr, false, false, true, S::nothingCountable},
        {nullptr, false, false, false, S::noSourceText},
    };
    for (const auto& c : cases) {
        Model::Inputs inputs;
        inputs.stats = c.stats;
        inputs.isLoading = c.loading;
        inputs.isLive = c.live;
        inputs.hasSourceText = c.source;
        EXPECT_EQ(Model::displayState(inputs), c.expected);
    }
    EXPECT_EQ(Model::placeholder(S::live)->title, "录音结束后统计");
    EXPECT_EQ(Model::placeholder(S::noSourceText)->systemImage, "text.badge.xmark");
    EXPECT_EQ(Model::placeholder(S::nothingCountable)->title, "暂无可统计词汇");
    EXPECT_FALSE(Model::placeholder(S::loading));
}

// Of seven entries, "go" and "x1y" fall out as too short, the latter in spite of its three
// characters, and "banana" falls out as mastered. "Apple " is found in the core list despite its
// capital and trailing space, yet stays in the lists as it was written.
TEST_F(HistoryWordStatsPanelModelTest, ThePipelineDropsShortAndMasteredLemmasAndSplitsByTheCoreList) {
    rig.store->markMastered("banana");
    auto model = make(WordStatsPanelRig::stats({
        WordStatsPanelRig::entry("river"), WordStatsPanelRig::entry("go"), WordStatsPanelRig::entry("x1y"),
        WordStatsPanelRig::entry("don't"), WordStatsPanelRig::entry("banana"), WordStatsPanelRig::entry("Apple "),
        WordStatsPanelRig::entry("zephyr"),
    }));
    EXPECT_EQ(lemmas(model->pending()), (std::vector<std::string>{"river", "don't", "Apple ", "zephyr"}));
    EXPECT_EQ(lemmas(model->buckets().coreEntries), (std::vector<std::string>{"river", "don't", "Apple "}));
    EXPECT_EQ(lemmas(model->buckets().outsideLibraryEntries), (std::vector<std::string>{"zephyr"}));
    // Three of the four remaining lemmas are in the core list. The dropped ones count on neither
    // side.
    EXPECT_EQ(model->hitSummary(), (Model::HitSummary{3, 4}));
    EXPECT_EQ(model->filterItems(), (std::vector<std::string>{"高频 3", "词库外 1"}));

    // A commit elsewhere drops the word at once; the buckets' membership stays with the core list.
    rig.store->markMastered("apple");
    EXPECT_EQ(lemmas(model->buckets().coreEntries), (std::vector<std::string>{"river", "don't"}));
    EXPECT_EQ(model->hitSummary(), (Model::HitSummary{2, 3}));
}

TEST(HistoryWordStatsPanelModelEmptyCore, AnEmptyCoreListPutsEverythingOutsideAndHitsNothing) {
    WordStatsPanelRig rig(VocabularyStore::WordList{});
    Model model({rig.timers, rig.clock, *rig.store, rig.preferences, rig.committer},
                {.stats = WordStatsPanelRig::stats({WordStatsPanelRig::entry("river"), WordStatsPanelRig::entry("apple")})});
    EXPECT_TRUE(model.buckets().coreEntries.empty());
    EXPECT_EQ(model.buckets().outsideLibraryEntries.size(), 2u);
    EXPECT_EQ(model.hitSummary(), (Model::HitSummary{0, 2}));
    // The core bucket is the one chosen at the start. It is empty without a search, so the result
    // reads as complete, although two words wait in the other bucket.
    const auto empty = model.emptyVocabularyResult();
    EXPECT_TRUE(empty.isComplete);
    EXPECT_EQ(empty.title, "暂无高频词");
    EXPECT_EQ(empty.systemImage, "checkmark.circle");
    EXPECT_EQ(empty.note, "已掌握词已从这里过滤。");
}

TEST_F(HistoryWordStatsPanelModelTest, SearchMatchesLemmaOrFormPrefixesAndKeepsItsTextAcrossBuckets) {
    auto model = make(WordStatsPanelRig::stats({
        WordStatsPanelRig::entry("run", {{"run", 3}, {"ran", 2}, {"runs", 1}}),
        WordStatsPanelRig::entry("don't"),
        WordStatsPanelRig::entry("river"),
        WordStatsPanelRig::entry("rant"),
    }));
    // The total is that of the chosen bucket: "rant" is outside the core list and is not counted.
    EXPECT_EQ(model->totalCount(), 3);
    EXPECT_EQ(model->searchCounterText(), std::nullopt);

    // The query is trimmed, lower-cased and its curly apostrophe made straight before it is
    // compared. The number after the slash stays the size of the bucket, whatever the search
    // finds.
    model->setVocabularySearch("  Don\u2019T  ");
    EXPECT_EQ(lemmas(model->filtered()), (std::vector<std::string>{"don't"}));
    EXPECT_EQ(model->searchCounterText(), "1/3");

    // "rant" begins with "ran" too, but it lies in the other bucket and the search does not reach
    // across.
    model->setVocabularySearch("ran");  // "run" through its form
    EXPECT_EQ(lemmas(model->filtered()), (std::vector<std::string>{"run"}));

    model->setVocabularySearch("   ");  // blank: unfiltered and no counter, yet the clear button shows
    EXPECT_EQ(model->resultCount(), 3);
    EXPECT_EQ(model->searchCounterText(), std::nullopt);
    EXPECT_TRUE(model->showsClearButton());
    EXPECT_TRUE(model->showsSearchTextField());

    // The text survives the change of bucket and is applied to the new one at once, where "rant"
    // is the single word: 1/1.
    model->setVocabularySearch("ra");
    model->setVocabularyFilter(HistoryVocabularyFilter::outsideLibrary);
    EXPECT_EQ(model->vocabularySearch(), "ra");
    EXPECT_EQ(lemmas(model->filtered()), (std::vector<std::string>{"rant"}));
    EXPECT_EQ(model->searchCounterText(), "1/1");
    EXPECT_EQ(model->searchPlaceholder(), "搜索 1 个词库外词 · 选中看词形");

    // A search without a hit must not read as a bucket that has been worked through, so the result
    // is not complete and carries no note about mastered words.
    model->setVocabularySearch("zz");
    const auto empty = model->emptyVocabularyResult();
    EXPECT_FALSE(empty.isComplete);
    EXPECT_EQ(empty.title, "没有匹配项");
    EXPECT_EQ(empty.systemImage, "magnifyingglass");
    EXPECT_EQ(empty.note, std::nullopt);
    EXPECT_EQ(model->searchCounterText(), "0/1");

    // The argument is the index of a segment. An index outside 0 and 1 leaves the filter as it
    // was.
    model->selectFilter(2);  // no such segment
    model->selectFilter(-1);
    EXPECT_EQ(model->vocabularyFilter(), HistoryVocabularyFilter::outsideLibrary);
    model->selectFilter(0);
    EXPECT_EQ(model->vocabularyFilter(), HistoryVocabularyFilter::core);
}

// The text field shows while the editing flag is set or the search holds any text, even blanks.
// Losing the focus resets the flag if the text is empty, so a typed query is not hidden.
TEST_F(HistoryWordStatsPanelModelTest, TheSearchFieldTurnsIntoATextFieldAndBackOnlyWhenEmpty) {
    auto model = make(WordStatsPanelRig::stats({WordStatsPanelRig::entry("river")}));
    EXPECT_FALSE(model->showsSearchTextField());
    model->beginVocabularySearchEditing();
    EXPECT_TRUE(model->showsSearchTextField());
    model->setVocabularySearch("ri");
    model->vocabularySearchFocusLost();  // with text: stays
    EXPECT_TRUE(model->isVocabularySearchEditing());
    // The text is empty again, but the flag set at the start still holds the field open until the
    // focus leaves it.
    model->setVocabularySearch("");  // the clear button leaves the flag alone
    EXPECT_TRUE(model->showsSearchTextField());
    model->vocabularySearchFocusLost();
    EXPECT_FALSE(model->showsSearchTextField());
}

// Curly quotes, the backtick and the acute accent all become a straight apostrophe, so a word
// matches however its quote was typed. Lower-casing covers letters beyond ASCII, as É shows.
TEST(HistoryWordStatsPanelModelTexts, QueriesFoldQuotesLowerCaseAndTrim) {
    EXPECT_EQ(Model::normalizedSearchQuery("don\u2019t"), "don't");
    EXPECT_EQ(Model::normalizedSearchQuery("\u2018Tis"), "'tis");
    EXPECT_EQ(Model::normalizedSearchQuery("o`k\u00B4"), "o'k'");
    EXPECT_EQ(Model::normalizedSearchQuery("  Run  \n"), "run");
    EXPECT_EQ(Model::normalizedSearchQuery(" \t "), "");
    EXPECT_EQ(Model::normalizedSearchQuery("ÉCOLE"), "école");
}

TEST(HistoryWordStatsPanelModelTexts, RatesRoundHalfAwayAndFallIntoBandsAtTheirBounds) {
    struct Case {
        std::optional<double> rate;
        std::string text;
        std::optional<std::string> band;
    };
    // Missing, zero, negative and non-finite rates give a dash and no band. So does a rate too
    // large for a 64-bit integer, whose limit is about 9.22e18: 9.3e18 is just past it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Text and band are worked out separately. 99.99 rounds to "100 wpm" but stays in the band
    // below 100, because the band is chosen from the unrounded rate. The lower bounds 100, 130,
    // 160 and 190 belong to the band they open. 0.4 is a real rate, so it reads "0 wpm" and not a
    // dash.
    const Case cases[] = {
        {std::nullopt, "-", std::nullopt},
        {0.0, "-", std::nullopt},
        {-3.0, "-", std::nullopt},
        {nan, "-", std::nullopt},
        {inf, "-", std::nullopt},
        {1e300, "-", std::nullopt},  // past the 64-bit range once rounded
        {9.3e18, "-", std::nullopt},
        {99.99, "100 wpm", "慢速"},
        {100.0, "100 wpm", "偏慢"},
        {129.9, "130 wpm", "偏慢"},
        {130.0, "130 wpm", "常速"},
        {142.5, "143 wpm", "常速"},
        {160.0, "160 wpm", "偏快"},
        {190.0, "190 wpm", "快速"},
        {0.4, "0 wpm", "慢速"},
    };
    for (const auto& c : cases) {
        // The -1 stands for a missing rate in the failure message; it is not passed to the model.
        EXPECT_EQ(Model::speechRateText(c.rate), c.text) << (c.rate ? *c.rate : -1);
        EXPECT_EQ(Model::speechRateBandText(c.rate), c.band) << (c.rate ? *c.rate : -1);
    }
    HistoryWordStats stats;
    stats.tokenCount = 120;
    stats.durationSeconds = 60;
    EXPECT_EQ(Model::speechRate(stats), 120.0);
    stats.tokenCount = 1;
    // One token in 0.4 s is 1 * 60 / 0.4 = 150 per minute. Even a very short recording is scaled
    // up to a full minute.
    stats.durationSeconds = 0.4;
    EXPECT_EQ(Model::speechRateText(Model::speechRate(stats)), "150 wpm");
    EXPECT_EQ(Model::speechRateBandText(Model::speechRate(stats)), "常速");
    stats.durationSeconds.reset();
    EXPECT_EQ(Model::speechRate(stats), std::nullopt);
    // A duration of zero is treated like a missing one, so nothing is divided by it.
    stats.durationSeconds = 0;
    EXPECT_EQ(Model::speechRate(stats), std::nullopt);
}

TEST(HistoryWordStatsPanelModelTexts, AveragesPercentsAndCounts) {
    EXPECT_EQ(Model::averageTokensText(12.34), "平均 12.3 token");
    // An average of zero or less, or one that is not finite, gives no text at all, unlike a speech
    // rate, which then reads as a dash.
    EXPECT_EQ(Model::averageTokensText(0), std::nullopt);
    EXPECT_EQ(Model::averageTokensText(-1), std::nullopt);
    EXPECT_EQ(Model::averageTokensText(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(Model::averageTokensText(std::numeric_limits<double>::quiet_NaN()), std::nullopt);

    // Shares below a tenth get one decimal, the others none. The choice is made before rounding:
    // 0.0999 is 9.99 percent, so it keeps its decimal and reads "10.0%", while 0.1 reads "10%".
    const std::pair<double, std::string> percents[] = {
        {0.0734, "7.3%"}, {0.25, "25%"}, {0.0999, "10.0%"}, {0.1, "10%"}, {1.0, "100%"}, {0.0, "0.0%"},
    };
    for (const auto& [share, text] : percents) EXPECT_EQ(Model::percentText(share), text) << share;

    // No words at all gives a ratio of 0 instead of dividing zero by zero, which would be NaN.
    EXPECT_EQ(Model::hitRatio(0, 0), 0.0);
    EXPECT_EQ(Model::hitRatio(1, 4), 0.25);
    EXPECT_EQ(Model::hitDetailText(0, 0), "0/0 个唯一词");
    EXPECT_EQ(Model::countText(1234567), "1234567次");
    // The second argument tells a bucket that is really empty from a search that found nothing. In
    // the second case the title no longer depends on the bucket.
    EXPECT_EQ(Model::emptyVocabularyTitle(HistoryVocabularyFilter::outsideLibrary, true), "暂无词库外词");
    EXPECT_EQ(Model::emptyVocabularyTitle(HistoryVocabularyFilter::core, false), "没有匹配项");
    EXPECT_EQ(historyVocabularyFilterFromRaw(1), HistoryVocabularyFilter::outsideLibrary);
    // A raw value without a filter gives nothing instead of an invalid enum value, so the caller
    // has to choose what to fall back on.
    EXPECT_EQ(historyVocabularyFilterFromRaw(2), std::nullopt);
}

TEST(HistoryWordStatsPanelModelTexts, ThePopoverListsSixFormsAndCountsTheRest) {
    const auto withForms = [](int n) {
        std::vector<std::pair<std::string, int>> forms;
        for (int i = 0; i < n; ++i) forms.emplace_back("f" + std::to_string(i), 1);
        return WordStatsPanelRig::entry("lemma", forms);
    };
    // Six forms fit, so the rest is counted from the seventh on: 7 gives "+1" and 20 gives "+14".
    EXPECT_EQ(Model::popoverMoreText(withForms(6)), std::nullopt);
    EXPECT_EQ(Model::popoverMoreText(withForms(7)), "+1");
    EXPECT_EQ(Model::popoverMoreText(withForms(20)), "+14");
    EXPECT_EQ(Model::formsBadgeText(withForms(3)), "x3");
}

// The forms lie one after another: of seven occurrences, cursors 0 to 2 are "run", 3 and 4 "ran",
// 5 and 6 "runs". The position shown is the cursor plus one, held within 1 and the count. If
// another word is active or no cursor is set, the first occurrence stands in.
TEST_F(HistoryWordStatsPanelModelTest, PositionAndTokenFollowTheDetailsCursorAndStayInRange) {
    const auto stats = WordStatsPanelRig::stats({WordStatsPanelRig::entry("run", {{"run", 3}, {"ran", 2}, {"runs", 2}}),
                                                 WordStatsPanelRig::entry("river")});
    auto model = make(stats);
    // Points into the statistics, which the local shared pointer keeps alive for the whole test.
    const auto& run = stats->vocabularyEntries[0];
    const std::string key = Model::navigationKey(run);
    EXPECT_EQ(key, "vocabulary:run");
    struct Case {
        std::optional<std::string> active;
        std::optional<int> cursor;
        int position;
        std::string token;
        std::string display;
    };
    // Cursor 9 is past the seven occurrences. The position stops at 7, but the token falls back to
    // the first, "run", and not to the last, "runs".
    const Case cases[] = {
        {std::nullopt, std::nullopt, 1, "run", "run"},
        {"vocabulary:river", 4, 1, "run", "run"},  // another word is selected
        {key, std::nullopt, 1, "run", "run"},
        {key, 0, 1, "run", "run"},
        {key, 3, 4, "ran", "ran"},
        {key, 6, 7, "runs", "runs"},
        {key, 9, 7, "run", "run"},  // a cursor from longer statistics: clamped, first token
        {key, -5, 1, "run", "run"},
    };
    for (const auto& c : cases) {
        // Inputs are replaced as a whole, so the current ones are copied, changed and set again;
        // the callbacks stay in place this way.
        auto inputs = model->inputs();
        inputs.activeNavigationKey = c.active;
        inputs.activeNavigationCursor = c.cursor;
        model->setInputs(inputs);
        EXPECT_EQ(model->navigationPosition(key, 7), c.position);
        EXPECT_EQ(model->currentOccurrenceToken(run, key), c.token);
        EXPECT_EQ(model->displayToken(run), c.display);
    }
    // With no occurrences there is no first place to show, so the position is 0 and the lower
    // bound of 1 does not apply.
    EXPECT_EQ(model->navigationPosition(key, 0), 0);
    EXPECT_EQ(model->currentOccurrenceToken(HistoryWordStats::VocabularyEntry{.lemma = "none"}, "vocabulary:none"),
              std::nullopt);

    // A click on an unselected row steps next; on the selected row it clears.
    model->setInputs([&] {
        auto inputs = model->inputs();
        inputs.activeNavigationKey.reset();
        return inputs;
    }());
    // No word is active, so this click steps to the next occurrence. The test then plays the owner
    // and sets the active key through the inputs; without that, the second click would step again.
    model->selectRow(run);
    auto inputs = model->inputs();
    inputs.activeNavigationKey = key;
    inputs.activeNavigationCursor = 0;
    model->setInputs(inputs);
    model->selectRow(run);
    model->navigate(run, Direction::previous);
    // The clearing click leaves no step behind: the two records come from the first click and from
    // the direct call to navigate.
    EXPECT_EQ(navigations, (std::vector<std::pair<std::string, Direction>>{{"run", Direction::next},
                                                                           {"run", Direction::previous}}));
    EXPECT_EQ(clears, (std::vector<std::string>{"run"}));
}

// Three conditions must hold together: the word is the active one, the pointer is over its row and
// it has more than one form. The test takes them away one at a time.
TEST_F(HistoryWordStatsPanelModelTest, ThePopoverShowsForTheSelectedHoveredWordWithSeveralForms) {
    const auto stats = WordStatsPanelRig::stats(
        {WordStatsPanelRig::entry("run", {{"run", 1}, {"ran", 1}}), WordStatsPanelRig::entry("river")});
    auto model = make(stats);
    const auto& run = stats->vocabularyEntries[0];
    const auto& river = stats->vocabularyEntries[1];
    model->hoverEntered("vocabulary:run");
    EXPECT_FALSE(model->showsFormsPopover(run));  // not selected
    auto inputs = model->inputs();
    inputs.activeNavigationKey = "vocabulary:run";
    model->setInputs(inputs);
    EXPECT_TRUE(model->showsFormsPopover(run));
    // A leave ends the hover if it names the hovered row, so a late leave from another row cannot
    // hide the popover.
    model->hoverLeft("vocabulary:river");  // another row's leave keeps it
    EXPECT_TRUE(model->showsFormsPopover(run));
    model->hoverLeft("vocabulary:run");
    EXPECT_FALSE(model->showsFormsPopover(run));
    inputs.activeNavigationKey = "vocabulary:river";
    model->setInputs(inputs);
    model->hoverEntered("vocabulary:river");
    EXPECT_FALSE(model->showsFormsPopover(river));  // one form
}

TEST_F(HistoryWordStatsPanelModelTest, AMasteredMarkCountsDownAndCommitsAfterThreeSeconds) {
    const auto stats = WordStatsPanelRig::stats({WordStatsPanelRig::entry("apple"), WordStatsPanelRig::entry("river")});
    auto model = make(stats);
    // The seconds left are refreshed by the tick, which does not run while the panel is hidden.
    model->setShown(true);
    model->scheduleMastered("apple");
    const auto remaining = [&] { return model->pendingMasteredRemaining("apple"); };
    EXPECT_EQ(remaining(), 3);
    // The seconds left are rounded up: 2.75 still reads 3. After a full second, 2 are left and it
    // reads 2.
    rig.timers.advance(0.25);
    EXPECT_EQ(remaining(), 3);
    rig.timers.advance(0.75);
    EXPECT_EQ(remaining(), 2);
    // The countdown does not hang on the wall clock, so an hour back neither prolongs the mark nor
    // commits it early.
    rig.clock.setWallNow(rig.clock.wallNow() - 3600);  // the wall clock set back changes nothing
    rig.timers.advance(1.0);
    EXPECT_EQ(remaining(), 1);
    // The lookup trims and lower-cases its argument, so the word as written in the transcript
    // finds its mark.
    EXPECT_TRUE(model->pendingMasteredDeadline(" Apple\n"));
    // The list named pending holds the words not yet mastered, not the marks that are counting
    // down. A marked word stays in it until the commit.
    EXPECT_EQ(model->pending().size(), 2u);  // pending until committed
    EXPECT_TRUE(rig.store->masteredWords.get().empty());
    rig.timers.advance(1.0);
    EXPECT_EQ(rig.store->masteredWords.get().front(), "apple");
    EXPECT_FALSE(model->pendingMasteredDeadline("apple"));
    EXPECT_FALSE(model->hasPendingMastered());
    EXPECT_EQ(lemmas(model->pending()), (std::vector<std::string>{"river"}));
}

TEST_F(HistoryWordStatsPanelModelTest, UndoAndRescheduleCancelTheEarlierCommit) {
    const auto stats = WordStatsPanelRig::stats({WordStatsPanelRig::entry("apple"), WordStatsPanelRig::entry("river")});
    auto model = make(stats);
    model->setShown(true);
    const auto& apple = stats->vocabularyEntries[0];
    model->toggleMastered(apple);
    rig.timers.advance(1.5);
    model->toggleMastered(apple);  // undo while it reads 撤销 2
    EXPECT_FALSE(model->pendingMasteredDeadline("apple"));
    // Goes well past the first deadline: the undo has to cancel the commit itself and not just
    // hide the countdown.
    rig.timers.advance(5);
    EXPECT_TRUE(rig.store->masteredWords.get().empty());

    model->scheduleMastered("river");
    rig.timers.advance(2);
    // The second mark comes at 2 s and moves the commit from 3 s to 5 s. The check at 4 s would
    // find the word if the first commit were still waiting.
    model->scheduleMastered("river");  // restarts the window
    EXPECT_EQ(model->pendingMasteredRemaining("river"), 3);
    rig.timers.advance(2);
    EXPECT_TRUE(rig.store->masteredWords.get().empty());
    rig.timers.advance(1);
    EXPECT_EQ(rig.store->masteredWords.get(), (VocabularyStore::WordList{"river"}));

    // Nothing is left after trimming, so no mark is made and no empty word can reach the store.
    model->scheduleMastered("  \n");  // no word
    EXPECT_FALSE(model->hasPendingMastered());
}

TEST_F(HistoryWordStatsPanelModelTest, AMarkCommitsAfterThePanelIsGone) {
    auto model = make(WordStatsPanelRig::stats({WordStatsPanelRig::entry("apple")}));
    model->setShown(true);
    model->scheduleMastered("Apple");
    rig.timers.advance(1);
    // The model goes one second into the countdown. The commit falls due at 3 s and the test ends
    // at 3.5 s, so it has to come without the model. The word reaches the store in lower case.
    model.reset();
    rig.timers.advance(2.5);
    EXPECT_EQ(rig.store->masteredWords.get(), (VocabularyStore::WordList{"apple"}));
}

TEST_F(HistoryWordStatsPanelModelTest, DiscardingTheOwnStateKeepsThePendingCommit) {
    auto model = make(WordStatsPanelRig::stats({WordStatsPanelRig::entry("apple"), WordStatsPanelRig::entry("zephyr")}));
    model->setVocabularyFilter(HistoryVocabularyFilter::outsideLibrary);
    model->beginVocabularySearchEditing();
    model->setVocabularySearch("ze");
    model->scheduleMastered("apple");
    // Search, editing flag and filter return to their start. The model also forgets its mark, so
    // no countdown is shown, but the commit already scheduled goes through at 3 s.
    model->discardOwnState();
    EXPECT_EQ(model->vocabularySearch(), "");
    EXPECT_FALSE(model->showsSearchTextField());
    EXPECT_EQ(model->vocabularyFilter(), HistoryVocabularyFilter::core);
    EXPECT_FALSE(model->pendingMasteredDeadline("apple"));
    // Back in the core bucket, and the word is still listed because its commit has not come yet.
    EXPECT_EQ(lemmas(model->filtered()), (std::vector<std::string>{"apple"}));
    rig.timers.advance(3);
    EXPECT_EQ(rig.store->masteredWords.get(), (VocabularyStore::WordList{"apple"}));
}

TEST_F(HistoryWordStatsPanelModelTest, TheTickRunsOnlyWhileShownWithAPendingMark) {
    auto model = make(WordStatsPanelRig::stats({WordStatsPanelRig::entry("apple"), WordStatsPanelRig::entry("river")}));
    int ticks = 0;
    const auto subscription = model->ticked.connect([&] { ++ticks; });
    model->setShown(true);  // shown with nothing counting down (an import's progress on screen): no timer
    EXPECT_FALSE(model->isTicking());
    model->scheduleMastered("river");
    EXPECT_TRUE(model->isTicking());
    model->cancelPendingMastered("river");
    EXPECT_FALSE(model->isTicking());
    model->setShown(false);
    model->scheduleMastered("apple");
    // One second passes without a tick while the panel is hidden. The mark's own deadline runs on
    // regardless, which is why it still falls due at 3 s.
    rig.timers.advance(1);
    EXPECT_FALSE(model->isTicking());
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(model->pendingMasteredRemaining("apple"), 3);  // the tick stood still
    model->setShown(true);
    // Four ticks in one second make a tick every quarter second. Two seconds have passed since the
    // mark, so the first ticks correct the stale 3 to 1.
    rig.timers.advance(1);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(model->pendingMasteredRemaining("apple"), 1);
    rig.timers.advance(2);  // committed; no mark left, the tick stops
    EXPECT_FALSE(model->isTicking());
    // Taken after the commit at 3 s, so any later tick would show as a difference.
    const int committed = ticks;
    rig.timers.advance(1);
    EXPECT_EQ(ticks, committed);
}

TEST_F(HistoryWordStatsPanelModelTest, OnlyInputsOfAnotherValueAreAChange) {
    const auto stats = WordStatsPanelRig::stats({}, 5);
    auto model = make(stats);
    int changes = 0;
    auto subscription = model->changed.connect([&] { ++changes; });
    // Builds equal values with a new callback on every call. Callbacks cannot be compared, so they
    // must not count as a change.
    const auto inputs = [&stats](std::optional<std::string> progress) {
        Model::Inputs next;
        next.stats = stats;
        next.hasSourceText = true;
        next.transcriptionProgress = std::move(progress);
        next.onVocabularyClear = [](const Model::Entry&) {};
        return next;
    };
    model->setInputs(inputs(std::nullopt));  // the same values, new callbacks
    EXPECT_EQ(changes, 0);
    model->setInputs(inputs("已转录 37% · 剩余约 3 分钟"));
    // Setting the same progress text twice signals once; otherwise a repeated update would redraw
    // the panel for nothing.
    model->setInputs(inputs("已转录 37% · 剩余约 3 分钟"));
    EXPECT_EQ(changes, 1);
    model->setInputs(inputs("已转录 38% · 剩余约 3 分钟"));
    EXPECT_EQ(changes, 2);
    auto others = inputs("已转录 38% · 剩余约 3 分钟");
    // Other statistics count as a change on their own, with the progress text the same as before.
    others.stats = WordStatsPanelRig::stats({}, 6);
    model->setInputs(std::move(others));
    EXPECT_EQ(changes, 3);
}

TEST_F(HistoryWordStatsPanelModelTest, FavouritesToggleInTheStoreAndDictionaryAddressesAreHttps) {
    // The second lemma is blank, so there is no word to look up and it gets no address.
    const auto stats = WordStatsPanelRig::stats({WordStatsPanelRig::entry("river"), WordStatsPanelRig::entry("   ")});
    auto model = make(stats);
    const auto& river = stats->vocabularyEntries[0];
    model->toggleFavorite(river);
    EXPECT_TRUE(model->isFavorite(river));
    model->toggleFavorite(river);
    // Checked in the store and not through the model, which shows that the second toggle removed
    // the word where it is kept.
    EXPECT_TRUE(rig.store->favoriteWords.get().empty());
    const auto address = model->dictionaryURL(river);
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->starts_with("https://")) << *address;
    EXPECT_EQ(model->dictionaryURL(stats->vocabularyEntries[1]), std::nullopt);
}

}  // namespace history_word_stats_panel_model_tests
}  // namespace lumenvale
