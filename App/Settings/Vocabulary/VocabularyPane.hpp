#pragma once
#include <string>
#include <vector>

#include "App/Settings/Vocabulary/VocabularyPaneTab.hpp"
#include "App/Settings/Vocabulary/VocabularyWordEntry.hpp"
#include "App/Settings/Vocabulary/VocabularyWordRow.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

class VocabularyPreferences;

// The state of the settings window's vocabulary section: the chosen tab, the search and the typed word, over the
// shared vocabulary store and preferences. Nothing is cached: every figure and list is read from the store and the
// preferences when asked. Main executor only; a new pane starts on the mastered tab with both fields empty.
class VocabularyPane {
public:
    struct MasterySummary {
        int mastered = 0;
        int total = 0;
        double fraction = 0;
        bool operator==(const MasterySummary&) const = default;
    };

    // `store` and `preferences` must outlive the pane.
    VocabularyPane(VocabularyStore& store, VocabularyPreferences& preferences, Executor& mainExecutor);
    VocabularyPane(const VocabularyPane&) = delete;
    VocabularyPane& operator=(const VocabularyPane&) = delete;

    // Sent after every change of what the pane shows: at once for the pane's own state, on the main executor (one
    // send per turn) for changes of the store's lists and the preferences' choices.
    Signal<> changed;

    VocabularyStore& store() const { return store_; }
    VocabularyPreferences& preferences() const { return preferences_; }
    VocabularyProgressLibrary progressLibrary() const;

    VocabularyPaneTab selectedTab() const { return selectedTab_; }
    const std::string& searchText() const { return searchText_; }
    const std::string& draftWord() const { return draftWord_; }

    // A tab click, also on the selected tab: the chosen list starts unfiltered and the typed word is dropped.
    void clickTab(VocabularyPaneTab tab);
    void setSearchText(std::string text);
    void setDraftWord(std::string text);

    // The add field: absent on the read-only progress tab.
    bool showsAddField() const { return selectedTab_ != VocabularyPaneTab::progress; }
    std::string addPlaceholder() const;
    // The typed word normalises to a word.
    bool canAddDraftWord() const;
    // Adds the typed word to the tab's list and empties the field, also when the list already holds it; text that
    // normalises to nothing stays as typed.
    void addDraftWord();

    const VocabularyStore::WordList& sourceWords() const;
    // The words that pass the search, in list order, each with its place in the whole list.
    std::vector<VocabularyWordEntry> displayedWordEntries() const;
    MasterySummary progressMasterySummary() const;

    // Hero texts.
    std::string masteryCountLine(const MasterySummary& summary) const;
    // "13%": the fraction in whole percent, halves away from zero, within 0 … 100.
    static std::string percentText(double fraction);
    // The filled part of the progress bar: at least a 6-point stub for any share above nothing.
    static double progressFillWidth(double barWidth, double fraction);

    // List texts.
    std::string listTitle() const { return title(selectedTab_, progressLibrary()); }
    std::string listSubtitle() const;
    static std::string countPillText(std::size_t count);
    bool searchIsActive() const { return !searchText_.empty(); }
    std::string emptySymbol() const;
    std::string emptyHeading() const;
    std::string emptySubtitle() const;

    VocabularyWordRow row(const VocabularyWordEntry& entry) const;
    void perform(const VocabularyWordRow& row, VocabularyRowAction action);

    // Case-insensitive substring test in the current locale; `query` is already trimmed and lower-cased.
    static bool wordMatches(std::string_view word, std::string_view query);

private:
    void scheduleChanged();

    VocabularyStore& store_;
    VocabularyPreferences& preferences_;
    Executor& mainExecutor_;
    VocabularyPaneTab selectedTab_ = VocabularyPaneTab::mastered;
    std::string searchText_;
    std::string draftWord_;
    bool changePending_ = false;
    std::vector<Subscription> subscriptions_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
