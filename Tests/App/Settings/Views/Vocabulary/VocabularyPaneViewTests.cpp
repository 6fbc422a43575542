/*
 * Exercises the whole vocabulary pane as a user would: clicks at painted rectangles, typing, Tab
 * and Space, and the accessibility tree. Results are read from the store, the recorded preference
 * writes and the widgets. Store changes reach the list through the GUI executor, so tests wait
 * with listShows before they rely on what the rows show. Button rectangles belong to the current
 * rows, which is why several tests wait for a redraw before clicking again. Some tests also save
 * screenshots of the state they reached.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Settings/Views/SettingsPaneTable.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyAddField.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyHeroPanel.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyListPanel.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPaneView.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPreferencesPanel.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyTabStrip.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Controls/PaintedAreaButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Settings/Views/ColorPickerTestSupport.hpp"
#include "Tests/App/Settings/Views/SettingsWindowTestRig.hpp"
#include "Tests/App/Settings/Vocabulary/VocabularyTestStore.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using PaneViewWords = VocabularyStore::WordList;

// The pane over a real store in a temporary folder and preferences over an in-memory defaults store, redrawn on
// the GUI executor.
class VocabularyPaneViewTests : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }

    // Can be called again within a test. The view is built over the store, so the old view is
    // dropped before the old store.
    void make(PaneViewWords mastered, PaneViewWords favorites = {}, PaneViewWords core = {}) {
        view.reset();
        store.reset();
        store = testing::makeVocabularyStore(folder, std::move(mastered), std::move(favorites), std::move(core));
        view = std::make_unique<VocabularyPaneView>(*store, preferences, QtMainExecutor::shared());
        view->resize(640, 900);
        // The settings window's backdrop, for the screenshots.
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, Theme::bgWindow());
        view->setPalette(palette);
        view->setAutoFillBackground(true);
        view->show();
        QApplication::processEvents();
    }

    // Runs the GUI executor until the list shows `expected` (ordinal, word) pairs.
    bool listShows(const std::vector<std::pair<int, std::string>>& expected) {
        return testing::processEventsUntil([&] {
            std::vector<std::pair<int, std::string>> shown;
            for (const auto& entry : view->listPanel()->entries()) shown.emplace_back(entry.ordinal, entry.word);
            return shown == expected;
        });
    }

    // The point is in the widget's own coordinates, so a rectangle taken from a parent has to be
    // mapped first.
    void click(QWidget* widget, QPointF at) {
        testing::press(widget, at);
        testing::release(widget, at);
    }

    // A click where the add button is painted.
    void clickAdd() {
        // Finds whatever child widget lies at the painted button's centre, then maps that centre
        // into the child's coordinates. A button that is missing or misplaced gives no child and
        // fails here. The assertion leaves only this helper; the calling test goes on.
        QWidget* button = view->addField()->childAt(view->addField()->addButtonRect().center().toPoint());
        ASSERT_NE(button, nullptr);
        click(button, button->mapFrom(view->addField(), view->addField()->addButtonRect().center()));
    }

    void screenshot(const std::string& name) {
        QApplication::processEvents();  // the layout of the last change
        EXPECT_TRUE(testing::saveScreenshots(*view, "vocabulary-" + name));
        view->grab().save(QString::fromStdString("/tmp/vocab-" + name + ".png"));
    }

    // Numbers start at 0: a prefix "m" and a count of 3 give m0, m1, m2.
    static PaneViewWords numbered(const char* prefix, int count) {
        PaneViewWords words;
        for (int i = 0; i < count; ++i) words.push_back(prefix + std::to_string(i));
        return words;
    }

    // Members are destroyed in reverse order, so the view goes first, then the store, the
    // preferences with the defaults store beneath them, and the folder last.
    TemporaryFolder folder;
    InMemoryDefaultsStore defaults;
    VocabularyPreferences preferences{defaults};
    std::unique_ptr<VocabularyStore> store;
    std::unique_ptr<VocabularyPaneView> view;
};

TEST_F(VocabularyPaneViewTests, PronunciationCardsAndDictionaryButtonsWriteEveryClick) {
    make({"apple"});
    auto* panel = view->preferencesPanel();
    using Write = InMemoryDefaultsStore::Write;

    // The Oxford card: its title area picks the American voice, the 英 pill over it the British one.
    const QRectF oxford = panel->cardRect(3);
    // A point 14 inside the left edge is clear of the British pill, so the two clicks on one card
    // give two different values. The tooltips below are split at the same points.
    click(panel, QPointF(oxford.left() + 14, oxford.center().y()));
    click(panel, panel->britishButtonRect(3).center());
    EXPECT_EQ(defaults.writes(), (std::vector<Write>{{VocabularyPreferences::pronunciationSourceKey, "oxfordUS"},
                                                     {VocabularyPreferences::pronunciationSourceKey, "oxfordUK"}}));
    EXPECT_EQ(preferences.pronunciationSource().get(), VocabularyPronunciationSource::oxfordUK);
    EXPECT_EQ(panel->toolTipAt(QPointF(oxford.left() + 14, oxford.center().y())),
              QString::fromStdString(title(VocabularyPronunciationSource::oxfordUS)));
    EXPECT_EQ(panel->toolTipAt(panel->britishButtonRect(3).center()),
              QString::fromStdString(title(VocabularyPronunciationSource::oxfordUK)));
    QApplication::processEvents();
    screenshot("british-choice");

    // The selected dictionary clicked again writes again; a drag off a button chooses nothing.
    defaults.clearWrites();
    const QRectF longman = panel->dictionaryButtonRect(5);
    click(panel, longman.center());
    click(panel, longman.center());
    // Press and release land on different buttons, so neither is chosen and the write list stays
    // at the two clicks before.
    testing::press(panel, longman.center());
    testing::release(panel, panel->dictionaryButtonRect(6).center());
    EXPECT_EQ(defaults.writes(), (std::vector<Write>{{VocabularyPreferences::dictionaryProviderKey, "longman"},
                                                     {VocabularyPreferences::dictionaryProviderKey, "longman"}}));
    EXPECT_EQ(panel->targetAt(panel->dictionaryButtonRect(4).center()).dictionary,
              VocabularyDictionaryProvider::collins);
    // The choices are independent.
    EXPECT_EQ(preferences.pronunciationSource().get(), VocabularyPronunciationSource::oxfordUK);
}

TEST_F(VocabularyPaneViewTests, TabClickAreaReachesBeyondTheLabelAndClearsTheFields) {
    make({"apple", "grape"}, {"kiwi"});
    auto* strip = view->tabStrip();
    const QRectF favorites = strip->labelRect(1);
    // Each point outside a label still belongs to a tab: beside it, diagonally off a corner, or
    // beyond the outer labels. The table checks the answer only; the click below checks that it
    // also selects.
    const struct {
        QPointF at;
        std::optional<std::size_t> tab;
    } cases[] = {
        {favorites.center(), 1},
        {QPointF(favorites.left() - 1, favorites.center().y()), 1},  // in the gap, nearer the favourites label
        {QPointF(favorites.right() + 1, favorites.top() - 3), 1},
        {QPointF(strip->labelRect(0).left() - 3, favorites.center().y()), 0},
        {QPointF(strip->labelRect(2).right() + 3, favorites.bottom() + 3), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(strip->tabAt(c.at), c.tab) << c.at.x() << "," << c.at.y();

    // Both fields get text first, so that finding them empty after the click proves that changing
    // tabs cleared them.
    view->pane().setSearchText("ap");
    view->pane().setDraftWord("pear");
    click(strip, QPointF(favorites.left() - 1, favorites.center().y()));
    EXPECT_EQ(view->pane().selectedTab(), VocabularyPaneTab::favorites);
    EXPECT_EQ(view->listPanel()->searchField()->text(), "");
    EXPECT_EQ(view->addField()->field()->text(), "");
    EXPECT_EQ(view->addField()->field()->placeholderText(), "手动收藏一个词");

    // The progress tab has no add field and leaves no gap for it.
    click(strip, strip->labelRect(2).center());
    EXPECT_FALSE(view->addField()->isVisibleTo(view.get()));
    QApplication::processEvents();
    // QRect::bottom() is the last row of pixels inside the rectangle, so adding 1 gives the edge
    // below the strip; 12 is the gap to the list.
    EXPECT_EQ(view->listPanel()->y(), strip->geometry().bottom() + 1 + 12);
}

TEST_F(VocabularyPaneViewTests, TypingAndReturnAddAWordAndEmptyTheField) {
    make({"grape"});
    auto* field = view->addField()->field();
    // Blank input is refused by both routes, Return and the button. The spaces stay in the field
    // and the store keeps its single word.
    testing::type(field, "   ");
    EXPECT_FALSE(view->addField()->canAdd());
    testing::pressReturn(field);
    clickAdd();
    EXPECT_EQ(field->text(), "   ");
    EXPECT_EQ(store->masteredWords.get(), PaneViewWords{"grape"});

    // The word is trimmed and lowercased before it is stored, and goes to the front, so "  Apple "
    // becomes "apple" with ordinal 1 and grape moves to 2.
    testing::type(field, "  Apple ");
    EXPECT_TRUE(view->addField()->canAdd());
    testing::pressReturn(field);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(store->masteredWords.get(), (PaneViewWords{"apple", "grape"}));
    EXPECT_TRUE(listShows({{1, "apple"}, {2, "grape"}}));
    // The word added is announced; the blank one before it was not.
    EXPECT_EQ(testing::announcedNotices(view->window()), std::vector<QString>{QStringLiteral("已添加：apple")});

    // The add button does what Return does; a word already there only empties the field.
    testing::type(field, "GRAPE");
    // "GRAPE" folds to the stored "grape", so the list keeps its order and gains no duplicate.
    clickAdd();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(store->masteredWords.get(), (PaneViewWords{"apple", "grape"}));
}

TEST_F(VocabularyPaneViewTests, RowButtonsChangeTheStoreAndTheListRenumbers) {
    make({"one", "two", "three"}, {"two"});
    auto* list = view->listPanel();
    // On the mastered tab a row has one button, which removes the word. On the favourites tab it
    // has two: index 0 masters the word and index 1 removes the favourite.
    ASSERT_EQ(list->rowButtonRects(0).size(), 1u);
    click(list, list->rowButtonRects(0)[0].center());
    EXPECT_EQ(store->masteredWords.get(), (PaneViewWords{"two", "three"}));
    EXPECT_TRUE(listShows({{1, "two"}, {2, "three"}}));

    // Favourites: 掌握, then 取消收藏.
    click(view->tabStrip(), view->tabStrip()->labelRect(1).center());
    store->addFavorite("kiwi");
    // The wait matters: the click that follows takes its rectangle from row 0, which has to be
    // kiwi by then.
    ASSERT_TRUE(listShows({{1, "kiwi"}, {2, "two"}}));
    click(list, list->rowButtonRects(0)[0].center());
    EXPECT_EQ(store->masteredWords.get(), (PaneViewWords{"kiwi", "two", "three"}));
    // Row 0 is still kiwi, because mastering a favourite leaves it among the favourites.
    click(list, list->rowButtonRects(0)[1].center());
    EXPECT_EQ(store->favoriteWords.get(), PaneViewWords{"two"});
    EXPECT_TRUE(listShows({{1, "two"}}));
}

TEST_F(VocabularyPaneViewTests, SearchFieldClearButtonAndCountPill) {
    make({"grape", "plum", "apple"});
    auto* list = view->listPanel();
    EXPECT_FALSE(list->showsClearButton());
    // The search ignores the surrounding spaces and the case but leaves the typed text as it is.
    // Ordinals come from the whole list, so apple keeps 3 although it is the second row shown.
    testing::type(list->searchField(), "  AP  ");
    EXPECT_TRUE(listShows({{1, "grape"}, {3, "apple"}}));
    EXPECT_TRUE(list->showsClearButton());
    // A removal keeps the search.
    store->removeMastered("apple");
    EXPECT_TRUE(listShows({{1, "grape"}}));
    EXPECT_EQ(list->searchField()->text(), "  AP  ");
    // The clear button is a named control over the painted one.
    ASSERT_TRUE(list->clearButton()->isVisible());
    // The painted rectangle has fractional coordinates while a widget's geometry is in whole
    // pixels; toAlignedRect gives the smallest whole-pixel rectangle that contains it.
    EXPECT_EQ(list->clearButton()->geometry(), list->clearButtonRect().toAlignedRect());
    click(list->clearButton(), QPointF(list->clearButton()->rect().center()));
    EXPECT_EQ(list->searchField()->text(), "");
    EXPECT_TRUE(listShows({{1, "grape"}, {2, "plum"}}));
}

// The painted add and clear buttons and the rows' buttons, as a screen reader and a keyboard user find them.
TEST_F(VocabularyPaneViewTests, PaintedButtonsAreNamedControlsThatTabReachesAndAScreenReaderPresses) {
    make({"grape", "plum"});
    // Qt reports a focus widget only while one of its windows is active, so the test waits for
    // activation before sending any Tab key.
    view->window()->activateWindow();
    QApplication::setActiveWindow(view->window());
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == view->window(); }));
    auto* field = view->addField()->field();
    testing::type(field, "kiwi");
    // Tab from the field reaches the add button, and Space on it adds the word.
    field->setFocus(Qt::TabFocusReason);
    // The add button is reached through the focus widget, not looked up, so this covers the tab
    // order as well as the button.
    QTest::keyClick(field, Qt::Key_Tab);
    QWidget* add = QApplication::focusWidget();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->accessibleName(), "添加");
    EXPECT_EQ(add->geometry(), view->addField()->addButtonRect().toAlignedRect());
    EXPECT_TRUE(KeyboardFocusRing::surrounds(add));
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(store->masteredWords.get(), (PaneViewWords{"kiwi", "grape", "plum"}));

    auto* list = view->listPanel();
    // "p" matches grape and plum but not kiwi, which was just added at the front, so the ordinals
    // shown begin at 2.
    testing::type(list->searchField(), "p");
    ASSERT_TRUE(listShows({{2, "grape"}, {3, "plum"}}));
    list->searchField()->setFocus(Qt::TabFocusReason);
    // The clear button is there to receive the focus only because the search field holds text.
    // Return presses it here, while Space pressed the add button above.
    QTest::keyClick(list->searchField(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list->clearButton());
    QTest::keyClick(list->clearButton(), Qt::Key_Return);
    EXPECT_TRUE(listShows({{1, "kiwi"}, {2, "grape"}, {3, "plum"}}));
    EXPECT_EQ(list->searchField()->text(), "");

    // Each row's buttons are push buttons inside its list item, named as drawn, where they are drawn.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(list);
    QAccessibleInterface* row = nullptr;
    // The list's accessible children may include other things than rows, so the row is found by
    // both its role and its name.
    for (int index = 0; index < node->childCount(); ++index) {
        if (node->child(index)->role() == QAccessible::ListItem && node->child(index)->text(QAccessible::Name) == "grape")
            row = node->child(index);
    }
    ASSERT_NE(row, nullptr);
    // With the search cleared, grape is at index 1, behind kiwi. The painted rectangles and the
    // accessible buttons must agree in number.
    const auto rects = list->rowButtonRects(1);
    ASSERT_EQ(row->childCount(), static_cast<int>(rects.size()));
    ASSERT_GE(row->childCount(), 1);
    QAccessibleInterface* button = row->child(0);
    EXPECT_EQ(button->role(), QAccessible::Button);
    // Parent and child index are checked in both directions, since a screen reader walks the tree
    // up as well as down.
    EXPECT_EQ(button->parent(), row);
    EXPECT_EQ(row->indexOfChild(button), 0);
    EXPECT_FALSE(button->text(QAccessible::Name).isEmpty());
    // Accessible rectangles are in screen coordinates, painted ones in the list's own, hence
    // mapToGlobal.
    EXPECT_EQ(button->rect().topLeft(), list->mapToGlobal(rects[0].toAlignedRect().topLeft()));
    EXPECT_EQ(testing::unnamedAccessibleControls(*view), "");
    // Pressing through the accessibility interface must do what a click does: it removes grape,
    // and plum moves up from 3 to 2.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(listShows({{1, "kiwi"}, {2, "plum"}}));
}

TEST_F(VocabularyPaneViewTests, AWordMarkedElsewhereShowsInTheHeroAndTheLists) {
    make({"apple"}, {}, {"apple", "be", "can", "do"});
    // One of the four core words is mastered, which gives 25%. Marking "be" directly in the store
    // makes it 2 of 4, so 50%, without any click in the pane.
    EXPECT_EQ(view->hero()->content().counts, (std::array<long long, 3>{1, 0, 4}));
    EXPECT_EQ(view->hero()->content().percentText, "25%");
    store->markMastered("be");
    EXPECT_TRUE(listShows({{1, "be"}, {2, "apple"}}));
    EXPECT_EQ(view->hero()->content().counts, (std::array<long long, 3>{2, 0, 4}));
    EXPECT_EQ(view->hero()->content().countLine, "2/4 个高频词");
    EXPECT_EQ(view->hero()->content().percentText, "50%");
    // 6 is the least width that a share above zero gets, so a wider fill shows that the width
    // follows the share.
    EXPECT_GT(view->hero()->progressFillRect().width(), 6);
}

TEST_F(VocabularyPaneViewTests, EmptyCoreListShowsNoBar) {
    // With no core words the share would be 0 divided by 0; the pane shows "0/0" and a bar of no
    // width instead.
    make({});
    EXPECT_EQ(view->hero()->content().countLine, "0/0 个高频词");
    EXPECT_EQ(view->hero()->progressFillRect().width(), 0);
    screenshot("empty");
}

TEST_F(VocabularyPaneViewTests, OnlyTheRowsInViewAreBuilt) {
    make({}, {}, numbered("word", 5000));
    click(view->tabStrip(), view->tabStrip()->labelRect(2).center());
    // Grabbing renders the view, and drawing is what causes rows to be built; without it the count
    // below could still be zero. The entries hold all 5000 words, but fewer than 40 rows are built
    // for what is in view.
    view->grab();
    auto* list = view->listPanel();
    EXPECT_EQ(list->entries().size(), 5000u);
    EXPECT_GT(list->rowsBuilt(), 0u);
    EXPECT_LT(list->rowsBuilt(), 40u);
    // Scrolled to the end, only the rows now in view are built.
    const std::size_t before = list->rowsBuilt();
    auto* bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    view->grab();
    EXPECT_GT(list->rowsBuilt(), before);
    EXPECT_LT(list->rowsBuilt() - before, 40u);
    screenshot("progress-scrolled");
}

TEST_F(VocabularyPaneViewTests, Screenshots) {
    PaneViewWords mastered = numbered("m", 1200);
    // These go in front of the numbered words so that the first screenshot shows a very long word
    // and words that look like markup. With the 1200 behind them there are 1204 entries, enough
    // for four-digit ordinals at the end of the list.
    mastered.insert(mastered.begin(), {"apple", "pneumonoultramicroscopicsilicovolcanoconiosis-and-then-some-more",
                                       "<img src=x onerror=alert(1)>", "<b>bold</b>"});
    make(mastered, {"apple", "kiwi", "be"}, {"apple", "be", "can"});
    preferences.setDictionaryProvider(VocabularyDictionaryProvider::cambridgeEnglishChinese);
    QApplication::processEvents();
    screenshot("mastered");
    auto* bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    screenshot("mastered-four-digit-ordinals");
    bar->setValue(0);
    click(view->tabStrip(), view->tabStrip()->labelRect(1).center());
    screenshot("favorites");
    click(view->tabStrip(), view->tabStrip()->labelRect(2).center());
    screenshot("progress");
    // No seeded word contains "zzz", so the list is empty because of the search and not for lack
    // of words.
    testing::type(view->listPanel()->searchField(), "zzz");
    ASSERT_TRUE(listShows({}));
    screenshot("search-without-matches");
}

TEST(VocabularySettingsSectionTest, TheSettingsWindowHasAVocabularyPane) {
    testing::qtTestApplication();
    testing::SettingsWindowRig rig;
    // The panes are keyed by identifier, so a count of 1 means that the settings table has an
    // entry under "vocabulary".
    EXPECT_EQ(standardSettingsPanes(rig.services()).count("vocabulary"), 1u);
}

}  // namespace
}  // namespace lumenvale
