#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "App/History/Shared/HistoryMasteredMarkCommitter.hpp"
#include "App/History/WordStats/HistoryWordStats.hpp"
#include "App/History/WordStats/HistoryWordStatsNavigationDirection.hpp"
#include "App/Words/VocabularyProgressLibrary.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

class VocabularyStore;
class VocabularyPreferences;

// The bucket of the pending vocabulary the panel lists.
enum class HistoryVocabularyFilter { core = 0, outsideLibrary = 1 };

inline constexpr HistoryVocabularyFilter allHistoryVocabularyFilters[] = {HistoryVocabularyFilter::core,
                                                                          HistoryVocabularyFilter::outsideLibrary};
// The case of a raw value; none for anything but 0 and 1.
std::optional<HistoryVocabularyFilter> historyVocabularyFilterFromRaw(int raw);

// The pending vocabulary split by membership in the core word list, each part in the order of the whole. The
// entries belong to the statistics the panel holds.
struct HistoryVocabularyBuckets {
    std::vector<const HistoryWordStats::VocabularyEntry*> coreEntries;
    std::vector<const HistoryWordStats::VocabularyEntry*> outsideLibraryEntries;
};

// What the word statistics panel shows and does, without Qt: its inputs from the history detail, its own state
// (search, bucket, hovered word, pending mastered marks), the list pipeline and every text it draws. Main executor
// only. The pending marks are committed by the process-lived committer, so dropping the model leaves them running;
// the model only keeps their handles to undo them.
class HistoryWordStatsPanelModel {
public:
    using Entry = HistoryWordStats::VocabularyEntry;
    using EntryList = std::vector<const Entry*>;

    // Set by whoever creates the panel (the history detail).
    struct Inputs {
        // Shared, not copied: a new pointer is new statistics, and the list is rebuilt only then.
        std::shared_ptr<const HistoryWordStats> stats;
        bool isLoading = false;
        bool isLive = false;
        bool hasSourceText = false;
        // "已转录 37% · 剩余约 3 分钟" while the recording's transcript is being made.
        std::optional<std::string> transcriptionProgress;
        std::optional<std::string> activeNavigationKey;
        std::optional<int> activeNavigationCursor;
        std::function<void(const Entry&, HistoryWordStatsNavigationDirection)> onVocabularyNavigate;
        std::function<void(const Entry&)> onVocabularyClear;
    };

    struct Environment {
        TimerService& timers;  // fires on the main executor
        const Clock& clock;
        VocabularyStore& store;
        VocabularyPreferences& preferences;
        HistoryMasteredMarkCommitter& committer;
    };

    enum class DisplayState { live, loading, statistics, transcribing, noSourceText, nothingCountable };

    struct Placeholder {
        std::string systemImage;
        std::string title;
        std::string subtitle;
    };

    struct HitSummary {
        int hitCount = 0;
        int totalCount = 0;
        friend bool operator==(const HitSummary&, const HitSummary&) = default;
    };

    static constexpr double tickInterval = 0.25;

    HistoryWordStatsPanelModel(Environment environment, Inputs inputs);
    ~HistoryWordStatsPanelModel();
    HistoryWordStatsPanelModel(const HistoryWordStatsPanelModel&) = delete;
    HistoryWordStatsPanelModel& operator=(const HistoryWordStatsPanelModel&) = delete;

    // Anything shown changed: the inputs, the store or preferences, the search, the bucket, a mark, the tick.
    Signal<> changed;
    // Only the countdowns moved (the tick); the list and header are as they were.
    Signal<> ticked;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // The countdown tick runs only while the panel is on screen and a mastered mark is pending.
    void setShown(bool shown);
    // The inspector closed: search, bucket, hover and the pending maps start afresh; the pending commits go on.
    void discardOwnState();
    bool isTicking() const { return tickTimer_.isActive(); }

    DisplayState displayState() const;
    static DisplayState displayState(const Inputs& inputs);
    // The placeholder of the live, no-source and nothing-countable states.
    static std::optional<Placeholder> placeholder(DisplayState state);
    // The placeholder shown now, the transcribing one with its figures included.
    std::optional<Placeholder> placeholder() const;

    // --- the list pipeline (over the held statistics) ---
    // Entries whose lemma has at least three letters.
    static EntryList vocabularyListEntries(const HistoryWordStats& stats);
    EntryList pendingVocabularyEntries(const EntryList& entries) const;
    HistoryVocabularyBuckets vocabularyBuckets(const EntryList& pending) const;
    EntryList filteredVocabularyEntries(const EntryList& selected) const;
    HitSummary progressLibraryHitSummary(const EntryList& pending, VocabularyProgressLibrary library) const;

    // The pipeline's current results, kept until the statistics, the store, the bucket or the search change.
    const EntryList& pending() const { return pending_; }
    const HistoryVocabularyBuckets& buckets() const { return buckets_; }
    const EntryList& selectedBucket() const;
    const EntryList& filtered() const { return filtered_; }
    int resultCount() const { return static_cast<int>(filtered_.size()); }
    int totalCount() const { return static_cast<int>(selectedBucket().size()); }
    HitSummary hitSummary() const;
    std::string hitTitle() const;

    // --- search and bucket ---
    const std::string& vocabularySearch() const { return vocabularySearch_; }
    void setVocabularySearch(std::string text);
    HistoryVocabularyFilter vocabularyFilter() const { return vocabularyFilter_; }
    void setVocabularyFilter(HistoryVocabularyFilter filter);
    // The segmented control's binding: out-of-range indexes are ignored.
    int filterSelection() const { return static_cast<int>(vocabularyFilter_); }
    void selectFilter(int index);
    std::vector<std::string> filterItems() const;

    bool isVocabularySearchEditing() const { return isVocabularySearchEditing_; }
    // Sets the editing flag; the view gives the field focus one main-executor turn later.
    void beginVocabularySearchEditing();
    // Focus left the field: with no text the label returns.
    void vocabularySearchFocusLost();
    // The field shows as a text field (editing or holding text), else as a label.
    bool showsSearchTextField() const { return isVocabularySearchEditing_ || !vocabularySearch_.empty(); }
    bool showsClearButton() const { return !vocabularySearch_.empty(); }
    // "3/42", or none when the normalised query is empty.
    std::optional<std::string> searchCounterText() const;
    std::string searchPlaceholder() const { return searchPlaceholder(vocabularyFilter_, totalCount()); }

    // The message in place of an empty list.
    struct EmptyResult {
        bool isComplete = false;
        std::string systemImage;
        std::string title;
        std::optional<std::string> note;
    };
    EmptyResult emptyVocabularyResult() const;

    // --- rows ---
    const std::optional<std::string>& hoveredNavigationKey() const { return hoveredNavigationKey_; }
    void hoverEntered(const std::string& key);
    // Leaving (or the popover closing) clears the key only when it is still this row's.
    void hoverLeft(const std::string& key);

    static std::string navigationKey(const Entry& entry) { return "vocabulary:" + entry.lemma; }
    bool isSelected(const std::string& key) const;
    int navigationPosition(const std::string& key, int matchCount) const;
    std::optional<std::string> currentOccurrenceToken(const Entry& entry, const std::string& key) const;
    std::string displayToken(const Entry& entry) const;
    bool showsFormsPopover(const Entry& entry) const;

    // The row was clicked: the next occurrence, or the end of the navigation when it is selected.
    void selectRow(const Entry& entry);
    void navigate(const Entry& entry, HistoryWordStatsNavigationDirection direction);

    bool isFavorite(const Entry& entry) const;
    bool isMastered(const Entry& entry) const;
    void toggleFavorite(const Entry& entry);
    // Schedules the mark, or undoes it while it is pending.
    void toggleMastered(const Entry& entry);
    // The current dictionary's page of the word, or none for a blank word.
    std::optional<std::string> dictionaryURL(const Entry& entry) const;
    // The same, built later on any thread: the dictionary is the one chosen now. Building an address may load the
    // web address parser from disk, so the GUI thread hands this to a worker.
    std::function<std::optional<std::string>()> dictionaryURLBuilder(const Entry& entry) const;

    // --- delayed mastered marks (deadlines on the monotonic clock) ---
    double masteredUndoWindow() const { return masteredUndoWindow_; }
    void scheduleMastered(std::string_view word);
    void cancelPendingMastered(std::string_view word);
    std::optional<double> pendingMasteredDeadline(std::string_view word) const;
    int pendingMasteredRemaining(std::string_view word) const;
    bool hasPendingMastered() const { return !pendingMasteredDeadlines_.empty(); }
    double pendingMasteredTick() const { return pendingMasteredTick_; }

    // --- texts ---
    static std::string speechRateText(std::optional<double> wordsPerMinute);
    static std::optional<std::string> speechRateBandText(std::optional<double> wordsPerMinute);
    static std::optional<std::string> averageTokensText(double average);
    static std::string percentText(double share);
    // Words per minute, or none without a positive duration.
    static std::optional<double> speechRate(const HistoryWordStats& stats);
    static std::string normalizedSearchQuery(std::string_view text);
    static std::string searchPlaceholder(HistoryVocabularyFilter filter, int totalCount);
    static std::string emptyVocabularyTitle(HistoryVocabularyFilter filter, bool isComplete);
    static std::string filterTitle(HistoryVocabularyFilter filter);
    // "%lld次" filled.
    static std::string countText(int count);
    // "%lld/%lld 个唯一词" filled.
    static std::string hitDetailText(int hitCount, int totalCount);
    // 0 below one entry, else hit / total.
    static double hitRatio(int hitCount, int totalCount);
    static std::string positionText(int current, int total);
    static std::string formsBadgeText(const Entry& entry);

    // The forms popover's content: at most six forms and "+n" for the rest.
    static constexpr std::size_t popoverFormLimit = 6;
    static std::optional<std::string> popoverMoreText(const Entry& entry);

private:
    void setListEntries();
    void rebuildPending();
    void rebuildFiltered();
    void storeChanged();
    void onTick();
    void updateTick();

    Environment environment_;
    Inputs inputs_;
    std::string vocabularySearch_;
    bool isVocabularySearchEditing_ = false;
    HistoryVocabularyFilter vocabularyFilter_ = HistoryVocabularyFilter::core;
    std::optional<std::string> hoveredNavigationKey_;
    std::map<std::string, double> pendingMasteredDeadlines_;
    std::map<std::string, TimerHandle> pendingMasteredTasks_;
    double pendingMasteredTick_;
    const double masteredUndoWindow_ = 3.0;

    // Made once per store change, so a keystroke is one pass over the entries.
    std::unordered_set<std::string> masteredSet_;
    std::unordered_set<std::string> coreSet_;
    EntryList listEntries_;
    // Each listed entry's lemma and forms as the search compares them, made once per statistics.
    std::unordered_map<const Entry*, std::vector<std::string>> searchKeys_;
    EntryList pending_;
    HitSummary hitSummary_;
    HistoryVocabularyBuckets buckets_;
    EntryList filtered_;

    TimerHandle tickTimer_;
    bool shown_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
