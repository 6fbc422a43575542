/*
 * Turns word statistics, the vocabulary store's word lists and the user's search into the rows,
 * counters and texts of a panel. Data runs through cached stages: list entries, entries not yet
 * mastered, two buckets by core word list, and the selected bucket narrowed by the search; a
 * change rebuilds from the first stage it touches. The lists hold pointers into the statistics in
 * the inputs, so new statistics need all stages rebuilt. Mastered marks wait out an undo window
 * with the committer while a timer drives the countdown. Listeners hear of state through one
 * signal and of countdown steps through another.
 */
#include "App/History/WordStats/HistoryWordStatsPanelModel.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "App/Words/VocabularyDictionaryProvider.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

namespace word_stats_panel_model {

// A double written as printf's "%.<precision>f" writes it.
std::string fixedText(double value, int precision) {
    // The largest double has 309 digits before the point, so the buffer holds it with the sign and
    // the small precisions used here; a precision too long for the rest gives the dash.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc{}) return "-";
    return std::string(buffer, result.ptr);
}

std::string integerText(long long value) {
    // Twenty characters hold the longest 64-bit value with its sign, so the conversion cannot run
    // out of room and its error code needs no check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Counts letters only, so digits, hyphens and apostrophes add nothing: "it's" gives 3 and "mp3"
// gives 2. ASCII text takes a byte loop; other text is split into characters first, because one
// letter may span several bytes.
std::size_t letterCount(std::string_view text) {
    if (UnicodeText::isAscii(text)) {
        std::size_t count = 0;
        for (const char c : text) count += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return count;
    }
    std::size_t count = 0;
    for (const auto& character : UnicodeText::characters(text)) count += UnicodeText::isLetterOrMark(character.text);
    return count;
}

// The rounded rate, or none when it is no positive finite number or does not fit a 64-bit integer.
std::optional<long long> roundedRate(std::optional<double> rate) {
    if (!rate || !std::isfinite(*rate) || *rate <= 0) return std::nullopt;
    const double rounded = std::round(*rate);
    // 2^63 is the first double past the range; rounding it to an integer would be undefined.
    if (rounded >= 9223372036854775808.0) return std::nullopt;
    // Rates below one half pass the positive check and round to 0, so 0.4 yields 0 and not an
    // empty result.
    return static_cast<long long>(rounded);
}

// An empty prefix matches every text. substr clamps to the text's length, so a text shorter than
// the prefix compares unequal instead of reading past its end.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace word_stats_panel_model

namespace wspm = word_stats_panel_model;

// The numbers are the positions of the titles in filterItems(), so the two orders must change
// together. Any other number gives no filter.
std::optional<HistoryVocabularyFilter> historyVocabularyFilterFromRaw(int raw) {
    switch (raw) {
        case 0: return HistoryVocabularyFilter::core;
        case 1: return HistoryVocabularyFilter::outsideLibrary;
        default: return std::nullopt;
    }
}

HistoryWordStatsPanelModel::HistoryWordStatsPanelModel(Environment environment, Inputs inputs)
    : environment_(environment), pendingMasteredTick_(environment.clock.monotonicNow()) {
    VocabularyStore& store = environment_.store;
    // The store announces before it stores: the sets are made from the announced lists.
    subscriptions_.push_back(store.masteredWords.subscribe([this](const VocabularyStore::WordList& words) {
        masteredSet_ = {words.begin(), words.end()};
        // A word committed (here or elsewhere) is no longer pending.
        for (auto it = pendingMasteredDeadlines_.begin(); it != pendingMasteredDeadlines_.end();) {
            if (masteredSet_.contains(it->first)) {
                // The task's handle goes with its deadline, so that neither map keeps a key the
                // other has lost.
                pendingMasteredTasks_.erase(it->first);
                it = pendingMasteredDeadlines_.erase(it);
            } else {
                ++it;
            }
        }
        // The erasures above may have emptied the deadlines, in which case this stops the timer.
        updateTick();
        storeChanged();
    }));
    subscriptions_.push_back(store.coreWords.subscribe([this](const VocabularyStore::WordList& words) {
        coreSet_ = {words.begin(), words.end()};
        storeChanged();
    }));
    // No cached list depends on favorites, so a redraw is enough.
    subscriptions_.push_back(store.favoriteWords.subscribe([this](const auto&) { changed.send(); }));
    subscriptions_.push_back(environment_.preferences.objectWillChange().connect([this] { storeChanged(); }));
    masteredSet_ = {store.masteredWords.get().begin(), store.masteredWords.get().end()};
    coreSet_ = {store.coreWords.get().begin(), store.coreWords.get().end()};
    // The inputs must be in place before the entries are collected, since the entries point into
    // the stored statistics. The word sets above must also be filled first, because
    // rebuildPending() sorts by them.
    inputs_ = std::move(inputs);
    setListEntries();
    rebuildPending();
}

// Collects the entries to list and folds each one's lemma and forms once, so that a keystroke
// compares ready keys instead of normalizing every word again. The keys are looked up by entry
// address and are valid only for the current statistics.
void HistoryWordStatsPanelModel::setListEntries() {
    listEntries_ = inputs_.stats ? vocabularyListEntries(*inputs_.stats) : EntryList{};
    searchKeys_.clear();
    searchKeys_.reserve(listEntries_.size());
    for (const Entry* entry : listEntries_) {
        auto& keys = searchKeys_[entry];
        keys.reserve(entry->forms.size() + 1);
        // The lemma takes the first place and the forms follow, the order
        // filteredVocabularyEntries() relies on.
        keys.push_back(normalizedSearchQuery(entry->lemma));
        for (const auto& form : entry->forms) keys.push_back(normalizedSearchQuery(form.token));
    }
}

HistoryWordStatsPanelModel::~HistoryWordStatsPanelModel() {
    // The pending marks stay with the committer; only the tick is this model's.
    tickTimer_.cancel();
}

void HistoryWordStatsPanelModel::setInputs(Inputs inputs) {
    // Compared before the move below, which overwrites the old inputs.
    const bool newStats = inputs.stats != inputs_.stats;
    // The detail pane hands its inputs over again at each change of its own, mostly the same: only a different
    // value is a change (the callbacks are made afresh each time and do the same), or the panel redraws for nothing.
    const bool same = !newStats && inputs.isLoading == inputs_.isLoading && inputs.isLive == inputs_.isLive &&
                      inputs.hasSourceText == inputs_.hasSourceText &&
                      inputs.transcriptionProgress == inputs_.transcriptionProgress &&
                      inputs.activeNavigationKey == inputs_.activeNavigationKey &&
                      inputs.activeNavigationCursor == inputs_.activeNavigationCursor;
    // Stored even when nothing counts as changed, so the callbacks called later are the latest
    // ones.
    inputs_ = std::move(inputs);
    if (newStats) {
        // The old entry pointers belong to the replaced statistics, so both steps must run before
        // the signal lets a listener read the lists.
        setListEntries();
        rebuildPending();
    }
    if (!same) changed.send();
}

void HistoryWordStatsPanelModel::setShown(bool shown) {
    shown_ = shown;
    updateTick();
}

// Brings the timer in line with two conditions: the panel is shown and at least one mark is
// pending. Call it after any change to either.
void HistoryWordStatsPanelModel::updateTick() {
    // Nothing counts down without a pending mark: an idle tick would only wake the GUI thread.
    const bool wanted = shown_ && !pendingMasteredDeadlines_.empty();
    // A timer already running is left alone, so a second mark does not restart the interval of the
    // first.
    if (wanted == tickTimer_.isActive()) return;
    if (!wanted) {
        tickTimer_.cancel();
        tickTimer_ = {};
        return;
    }
    tickTimer_ = environment_.timers.every(tickInterval, [this] { onTick(); });
}

// Resets search, filter, hover and countdown to their starting values. Marks already scheduled
// still commit; the panel merely stops showing their countdown and can no longer cancel them.
void HistoryWordStatsPanelModel::discardOwnState() {
    vocabularySearch_.clear();
    isVocabularySearchEditing_ = false;
    vocabularyFilter_ = HistoryVocabularyFilter::core;
    hoveredNavigationKey_.reset();
    pendingMasteredDeadlines_.clear();
    pendingMasteredTasks_.clear();  // dropping a handle does not cancel its commit
    pendingMasteredTick_ = environment_.clock.monotonicNow();
    updateTick();
    // The bucket and the search were both reset, but the mastered and core sets were not, so only
    // the last stage needs rebuilding.
    rebuildFiltered();
    changed.send();
}

// Advances the time that all countdowns are measured against. It uses its own signal because the
// remaining seconds are the only thing that moved.
void HistoryWordStatsPanelModel::onTick() {
    if (pendingMasteredDeadlines_.empty()) return;
    pendingMasteredTick_ = environment_.clock.monotonicNow();
    ticked.send();
}

void HistoryWordStatsPanelModel::storeChanged() {
    rebuildPending();
    changed.send();
}

// --- display state ---

HistoryWordStatsPanelModel::DisplayState HistoryWordStatsPanelModel::displayState(const Inputs& inputs) {
    if (inputs.isLive) return DisplayState::live;
    if (inputs.isLoading) return DisplayState::loading;
    if (inputs.stats && inputs.stats->tokenCount >= 1) return DisplayState::statistics;
    if (!inputs.hasSourceText && inputs.transcriptionProgress) return DisplayState::transcribing;
    if (!inputs.hasSourceText) return DisplayState::noSourceText;
    return DisplayState::nothingCountable;
}

HistoryWordStatsPanelModel::DisplayState HistoryWordStatsPanelModel::displayState() const {
    return displayState(inputs_);
}

// Covers the states whose texts are fixed. Transcribing also gives none here, because its note
// comes from the inputs, which this overload does not see; the overload without arguments fills it
// in.
std::optional<HistoryWordStatsPanelModel::Placeholder> HistoryWordStatsPanelModel::placeholder(DisplayState state) {
    switch (state) {
        case DisplayState::live:
            return Placeholder{"waveform", localized("录音结束后统计"), localized("历史文本保存后会生成词频。")};
        case DisplayState::noSourceText:
            return Placeholder{"text.badge.xmark", localized("没有原文"), localized("这条录音没有保存识别文本。")};
        case DisplayState::nothingCountable:
            return Placeholder{"text.magnifyingglass", localized("暂无可统计词汇"),
                               localized("当前原文可能不是可分词文本。")};
        case DisplayState::transcribing:
        case DisplayState::loading:
        case DisplayState::statistics: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<HistoryWordStatsPanelModel::Placeholder> HistoryWordStatsPanelModel::placeholder() const {
    const auto state = displayState();
    if (state == DisplayState::transcribing) {
        // The dereference holds because displayState() returns transcribing only when the progress
        // is set.
        return Placeholder{"waveform", localized("正在转录原文"), *inputs_.transcriptionProgress};
    }
    return placeholder(state);
}

// --- pipeline ---

HistoryWordStatsPanelModel::EntryList HistoryWordStatsPanelModel::vocabularyListEntries(const HistoryWordStats& stats) {
    EntryList list;
    list.reserve(stats.vocabularyEntries.size());
    for (const auto& entry : stats.vocabularyEntries) {
        if (wspm::letterCount(entry.lemma) >= 3) list.push_back(&entry);
    }
    return list;
}

// Pending here means not yet mastered. A word still in its undo window is not in the mastered set,
// so its row stays listed until the mark is committed.
HistoryWordStatsPanelModel::EntryList HistoryWordStatsPanelModel::pendingVocabularyEntries(
    const EntryList& entries) const {
    EntryList pending;
    pending.reserve(entries.size());
    for (const Entry* entry : entries) {
        if (!masteredSet_.contains(VocabularyStore::normalizedWord(entry->lemma))) pending.push_back(entry);
    }
    return pending;
}

HistoryVocabularyBuckets HistoryWordStatsPanelModel::vocabularyBuckets(const EntryList& pending) const {
    // The one progress library is the core word list.
    HistoryVocabularyBuckets buckets;
    for (const Entry* entry : pending) {
        // Each entry lands in exactly one bucket, so the two sizes add up to the number of pending
        // entries, and each bucket keeps their order.
        if (coreSet_.contains(VocabularyStore::normalizedWord(entry->lemma))) {
            buckets.coreEntries.push_back(entry);
        } else {
            buckets.outsideLibraryEntries.push_back(entry);
        }
    }
    return buckets;
}

// Matches by prefix and not by substring: the query "ran" keeps the lemma "run" if "ran" is among
// its forms, while "un" does not. A blank query keeps the whole bucket.
HistoryWordStatsPanelModel::EntryList HistoryWordStatsPanelModel::filteredVocabularyEntries(
    const EntryList& selected) const {
    const std::string query = normalizedSearchQuery(vocabularySearch_);
    if (query.empty()) return selected;
    EntryList filtered;
    for (const Entry* entry : selected) {
        // The lemma first, then the forms in their order; the first match suffices.
        const auto keys = searchKeys_.find(entry);
        bool keep = false;
        if (keys != searchKeys_.end()) {
            for (std::size_t i = 0; !keep && i < keys->second.size(); ++i) keep = wspm::startsWith(keys->second[i], query);
        } else {
            // Entries without prepared keys are normalized on the spot, with the same
            // lemma-then-forms order and the same outcome.
            keep = wspm::startsWith(normalizedSearchQuery(entry->lemma), query);
            for (std::size_t i = 0; !keep && i < entry->forms.size(); ++i) {
                keep = wspm::startsWith(normalizedSearchQuery(entry->forms[i].token), query);
            }
        }
        if (keep) filtered.push_back(entry);
    }
    return filtered;
}

// Counts how many unmastered entries are in the core list. Mastered words are missing from both
// numbers, so marking a core word as mastered lowers the hits and the total alike: 5 of 20 becomes
// 4 of 19.
HistoryWordStatsPanelModel::HitSummary HistoryWordStatsPanelModel::progressLibraryHitSummary(
    const EntryList& pending, VocabularyProgressLibrary) const {
    HitSummary summary{0, static_cast<int>(pending.size())};
    if (coreSet_.empty()) return summary;
    for (const Entry* entry : pending) {
        summary.hitCount += coreSet_.contains(VocabularyStore::normalizedWord(entry->lemma));
    }
    return summary;
}

// The stages run in this order because each reads the one before. Call it when the statistics, the
// mastered words or the core words change; a new search or filter needs only rebuildFiltered().
void HistoryWordStatsPanelModel::rebuildPending() {
    pending_ = pendingVocabularyEntries(listEntries_);
    buckets_ = vocabularyBuckets(pending_);
    hitSummary_ = progressLibraryHitSummary(pending_, environment_.preferences.progressLibrary().get());
    rebuildFiltered();
}

void HistoryWordStatsPanelModel::rebuildFiltered() { filtered_ = filteredVocabularyEntries(selectedBucket()); }

const HistoryWordStatsPanelModel::EntryList& HistoryWordStatsPanelModel::selectedBucket() const {
    return vocabularyFilter_ == HistoryVocabularyFilter::outsideLibrary ? buckets_.outsideLibraryEntries
                                                                       : buckets_.coreEntries;
}

HistoryWordStatsPanelModel::HitSummary HistoryWordStatsPanelModel::hitSummary() const { return hitSummary_; }

std::string HistoryWordStatsPanelModel::hitTitle() const {
    return lumenvale::hitTitle(environment_.preferences.progressLibrary().get());
}

// --- search and bucket ---

void HistoryWordStatsPanelModel::setVocabularySearch(std::string text) {
    // The raw texts are compared, so an added space still counts as a change although the
    // normalized query stays the same.
    if (text == vocabularySearch_) return;
    vocabularySearch_ = std::move(text);
    rebuildFiltered();
    changed.send();
}

void HistoryWordStatsPanelModel::setVocabularyFilter(HistoryVocabularyFilter filter) {
    if (filter == vocabularyFilter_) return;
    vocabularyFilter_ = filter;
    rebuildFiltered();
    changed.send();
}

// An index that names no filter is ignored and the current one stays.
void HistoryWordStatsPanelModel::selectFilter(int index) {
    if (const auto filter = historyVocabularyFilterFromRaw(index)) setVocabularyFilter(*filter);
}

// The counts are those of the whole buckets, before the search narrows them.
std::vector<std::string> HistoryWordStatsPanelModel::filterItems() const {
    return {filterTitle(HistoryVocabularyFilter::core) + " " + wspm::integerText(buckets_.coreEntries.size()),
            filterTitle(HistoryVocabularyFilter::outsideLibrary) + " " +
                wspm::integerText(buckets_.outsideLibraryEntries.size())};
}

void HistoryWordStatsPanelModel::beginVocabularySearchEditing() {
    const bool was = isVocabularySearchEditing_;
    isVocabularySearchEditing_ = true;
    if (!was) changed.send();
}

// Editing ends only when the field is empty; with text left in it, losing focus changes nothing
// and the query stays visible.
void HistoryWordStatsPanelModel::vocabularySearchFocusLost() {
    if (!vocabularySearch_.empty() || !isVocabularySearchEditing_) return;
    isVocabularySearchEditing_ = false;
    changed.send();
}

std::optional<std::string> HistoryWordStatsPanelModel::searchCounterText() const {
    // A search of spaces alone normalizes to nothing and shows no counter, in line with the
    // unfiltered list it produces.
    if (normalizedSearchQuery(vocabularySearch_).empty()) return std::nullopt;
    return wspm::integerText(resultCount()) + "/" + wspm::integerText(totalCount());
}

HistoryWordStatsPanelModel::EmptyResult HistoryWordStatsPanelModel::emptyVocabularyResult() const {
    EmptyResult result;
    // An empty list counts as complete only without a search text; otherwise it reads as a search
    // that found nothing.
    result.isComplete = totalCount() == 0 && vocabularySearch_.empty();
    result.systemImage = result.isComplete ? "checkmark.circle" : "magnifyingglass";
    result.title = emptyVocabularyTitle(vocabularyFilter_, result.isComplete);
    if (result.isComplete) result.note = localized("已掌握词已从这里过滤。");
    return result;
}

// --- rows ---

void HistoryWordStatsPanelModel::hoverEntered(const std::string& key) {
    if (hoveredNavigationKey_ == key) return;
    hoveredNavigationKey_ = key;
    changed.send();
}

// Only the row that holds the hover can clear it. If the pointer enters row B before row A reports
// its leave, A's late call must not wipe B's hover.
void HistoryWordStatsPanelModel::hoverLeft(const std::string& key) {
    if (hoveredNavigationKey_ != key) return;
    hoveredNavigationKey_.reset();
    changed.send();
}

bool HistoryWordStatsPanelModel::isSelected(const std::string& key) const {
    return inputs_.activeNavigationKey == key;
}

// Turns the zero-based cursor into a one-based position within 1 to matchCount. With 3 matches,
// cursor 1 gives 2 and a stale cursor 7 gives 3; a row that is not active gives 1, and no matches
// give 0.
int HistoryWordStatsPanelModel::navigationPosition(const std::string& key, int matchCount) const {
    if (matchCount < 1) return 0;
    if (inputs_.activeNavigationKey != key || !inputs_.activeNavigationCursor) return 1;
    // Widened before adding, so the largest int cannot overflow.
    const long long position = static_cast<long long>(*inputs_.activeNavigationCursor) + 1;
    if (position <= 1) return 1;
    return position > matchCount ? matchCount : static_cast<int>(position);
}

// Gives the token under the cursor when this row is active and the cursor lies within the
// occurrences, otherwise the first one. The sign check comes before the cast, which would turn a
// negative cursor into a huge index.
std::optional<std::string> HistoryWordStatsPanelModel::currentOccurrenceToken(const Entry& entry,
                                                                              const std::string& key) const {
    if (inputs_.activeNavigationKey == key && inputs_.activeNavigationCursor && *inputs_.activeNavigationCursor >= 0 &&
        static_cast<std::size_t>(*inputs_.activeNavigationCursor) < entry.occurrences.size()) {
        return entry.occurrences[static_cast<std::size_t>(*inputs_.activeNavigationCursor)].token;
    }
    if (entry.occurrences.empty()) return std::nullopt;
    return entry.occurrences.front().token;
}

// A selected row shows the word as it stands at the current occurrence, so its text can change
// while navigating; other rows show the lemma.
std::string HistoryWordStatsPanelModel::displayToken(const Entry& entry) const {
    const std::string key = navigationKey(entry);
    if (!isSelected(key)) return entry.lemma;
    return currentOccurrenceToken(entry, key).value_or(entry.lemma);
}

bool HistoryWordStatsPanelModel::showsFormsPopover(const Entry& entry) const {
    const std::string key = navigationKey(entry);
    return isSelected(key) && hoveredNavigationKey_ == key && entry.forms.size() > 1;
}

// Acts as a toggle: the selected row is cleared, another one moves to an occurrence. The selection
// itself is not changed here, as it comes back through setInputs() as the active key.
void HistoryWordStatsPanelModel::selectRow(const Entry& entry) {
    if (isSelected(navigationKey(entry))) {
        if (inputs_.onVocabularyClear) inputs_.onVocabularyClear(entry);
    } else {
        navigate(entry, HistoryWordStatsNavigationDirection::next);
    }
}

void HistoryWordStatsPanelModel::navigate(const Entry& entry, HistoryWordStatsNavigationDirection direction) {
    if (inputs_.onVocabularyNavigate) inputs_.onVocabularyNavigate(entry, direction);
}

bool HistoryWordStatsPanelModel::isFavorite(const Entry& entry) const {
    return environment_.store.isFavorite(entry.lemma);
}

bool HistoryWordStatsPanelModel::isMastered(const Entry& entry) const {
    return environment_.store.isMastered(entry.lemma);
}

// Sends no signal itself: the subscription to the favorite words made in the constructor announces
// the change.
void HistoryWordStatsPanelModel::toggleFavorite(const Entry& entry) {
    if (environment_.store.isFavorite(entry.lemma)) {
        environment_.store.removeFavorite(entry.lemma);
    } else {
        environment_.store.addFavorite(entry.lemma);
    }
}

// A second call within the undo window takes the mark back. Once the deadline has passed on the
// panel's clock, a call schedules the word anew.
void HistoryWordStatsPanelModel::toggleMastered(const Entry& entry) {
    if (pendingMasteredDeadline(entry.lemma)) {
        cancelPendingMastered(entry.lemma);
    } else {
        scheduleMastered(entry.lemma);
    }
}

std::optional<std::string> HistoryWordStatsPanelModel::dictionaryURL(const Entry& entry) const {
    return dictionaryURLBuilder(entry)();
}

std::function<std::optional<std::string>()> HistoryWordStatsPanelModel::dictionaryURLBuilder(
    const Entry& entry) const {
    // Captures copies of the provider and the lemma, so the function can run after the entry is
    // gone. A provider chosen later does not affect a function already built.
    return [provider = environment_.preferences.dictionaryProvider().get(), word = entry.lemma] {
        return url(provider, word);
    };
}

// --- delayed mastered marks ---

void HistoryWordStatsPanelModel::scheduleMastered(std::string_view word) {
    const std::string key = VocabularyStore::normalizedWord(word);
    if (key.empty()) return;
    // Replacing the handle below would leave the old commit running, so it is cancelled first;
    // marking a word again therefore restarts its window.
    if (const auto task = pendingMasteredTasks_.find(key); task != pendingMasteredTasks_.end()) task->second.cancel();
    const double now = environment_.clock.monotonicNow();
    pendingMasteredDeadlines_[key] = now + masteredUndoWindow_;
    // The countdown is measured from the last tick, so it must be moved to now. With a window of
    // 3, a tick at 10 and a call at 12, the deadline is 15 and a stale tick would show 5 seconds
    // left.
    pendingMasteredTick_ = now;
    // The committer gets the word as passed in, while both maps use the normalized key, so
    // different spellings with the same key share one mark.
    pendingMasteredTasks_[key] = environment_.committer.schedule(std::string(word), masteredUndoWindow_);
    updateTick();
    changed.send();
}

void HistoryWordStatsPanelModel::cancelPendingMastered(std::string_view word) {
    const std::string key = VocabularyStore::normalizedWord(word);
    if (const auto task = pendingMasteredTasks_.find(key); task != pendingMasteredTasks_.end()) {
        // The commit must be cancelled explicitly before its handle is dropped, or the word would
        // still become mastered.
        task->second.cancel();
        pendingMasteredTasks_.erase(task);
    }
    pendingMasteredDeadlines_.erase(key);
    pendingMasteredTick_ = environment_.clock.monotonicNow();
    updateTick();
    changed.send();
}

// Measures against the last tick and not the live clock, so all rows read at one moment agree. A
// deadline that has been reached counts as none, even while its entry waits for the store to
// announce the word.
std::optional<double> HistoryWordStatsPanelModel::pendingMasteredDeadline(std::string_view word) const {
    const auto found = pendingMasteredDeadlines_.find(VocabularyStore::normalizedWord(word));
    if (found == pendingMasteredDeadlines_.end() || found->second - pendingMasteredTick_ <= 0) return std::nullopt;
    return found->second;
}

// Rounds up to whole seconds and never goes below 1: 2.4 seconds left reads 3, and a word without
// a pending mark also reads 1.
int HistoryWordStatsPanelModel::pendingMasteredRemaining(std::string_view word) const {
    const auto deadline = pendingMasteredDeadline(word);
    if (!deadline) return 1;
    // A hair below the whole second: now + 3 - now may come out a rounding error above 3 and must still read 3.
    const double remaining = std::ceil(*deadline - pendingMasteredTick_ - 1e-6);
    return remaining < 1 ? 1 : static_cast<int>(remaining);
}

// --- texts ---

std::optional<double> HistoryWordStatsPanelModel::speechRate(const HistoryWordStats& stats) {
    if (!stats.durationSeconds || !(*stats.durationSeconds > 0)) return std::nullopt;
    return stats.tokenCount * 60.0 / *stats.durationSeconds;
}

std::string HistoryWordStatsPanelModel::speechRateText(std::optional<double> wordsPerMinute) {
    const auto rounded = wspm::roundedRate(wordsPerMinute);
    if (!rounded) return "-";
    return wspm::integerText(*rounded) + " wpm";
}

// Gives a band exactly when speechRateText() gives a number. The limits belong to the upper band
// and are compared with the unrounded rate: 130 is in the third band, 129.7 in the second.
std::optional<std::string> HistoryWordStatsPanelModel::speechRateBandText(std::optional<double> wordsPerMinute) {
    if (!wspm::roundedRate(wordsPerMinute)) return std::nullopt;
    const double rate = *wordsPerMinute;
    if (rate < 100) return localized("慢速");
    if (rate < 130) return localized("偏慢");
    if (rate < 160) return localized("常速");
    if (rate < 190) return localized("偏快");
    return localized("快速");
}

std::optional<std::string> HistoryWordStatsPanelModel::averageTokensText(double average) {
    if (!std::isfinite(average) || average <= 0) return std::nullopt;
    std::string format = localized("平均 %.1f token");
    // The placeholder is replaced by hand, so a translation must keep it exactly as "%.1f"; one
    // without it is returned unchanged. An average of 12.34 fills in as 12.3.
    const auto at = format.find("%.1f");
    if (at == std::string::npos) return format;
    return format.replace(at, 4, wspm::fixedText(average, 1));
}

std::string HistoryWordStatsPanelModel::percentText(double share) {
    return wspm::fixedText(share * 100, share >= 0.1 ? 0 : 1) + "%";
}

// Folds typographic apostrophes, the acute accent and the backtick into a plain apostrophe, then
// lowercases and trims, so " Don’t " becomes "don't". Queries and search keys must both pass
// through here, or their prefixes would not compare.
std::string HistoryWordStatsPanelModel::normalizedSearchQuery(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("\u2018") || rest.starts_with("\u2019")) {
            folded += '\'';
            // The steps are UTF-8 lengths: three bytes for the curly quotes, two for the acute
            // accent, one for the backtick. Other characters are copied byte by byte and stay
            // intact.
            i += 3;
        } else if (rest.starts_with("\u00B4")) {
            folded += '\'';
            i += 2;
        } else if (rest.front() == '`') {
            folded += '\'';
            i += 1;
        } else {
            folded += rest.front();
            i += 1;
        }
    }
    return std::string(UnicodeText::trimmed(UnicodeText::lowercased(folded)));
}

std::string HistoryWordStatsPanelModel::searchPlaceholder(HistoryVocabularyFilter filter, int totalCount) {
    return localizedFormat(localized(filter == HistoryVocabularyFilter::outsideLibrary ? "搜索 %@ 个词库外词 · 选中看词形"
                                                                                       : "搜索 %@ 个高频词 · 选中看词形"),
                           {wspm::integerText(totalCount)});
}

std::string HistoryWordStatsPanelModel::emptyVocabularyTitle(HistoryVocabularyFilter filter, bool isComplete) {
    if (!isComplete) return localized("没有匹配项");
    return localized(filter == HistoryVocabularyFilter::outsideLibrary ? "暂无词库外词" : "暂无高频词");
}

std::string HistoryWordStatsPanelModel::filterTitle(HistoryVocabularyFilter filter) {
    return localized(filter == HistoryVocabularyFilter::outsideLibrary ? "词库外" : "高频");
}

std::string HistoryWordStatsPanelModel::countText(int count) {
    return localizedFormat(localized("%lld次"), {count});
}

std::string HistoryWordStatsPanelModel::hitDetailText(int hitCount, int totalCount) {
    return localizedFormat(localized("%lld/%lld 个唯一词"), {hitCount, totalCount});
}

// A total of zero gives 0, which avoids a division by zero.
double HistoryWordStatsPanelModel::hitRatio(int hitCount, int totalCount) {
    return totalCount < 1 ? 0.0 : static_cast<double>(hitCount) / totalCount;
}

std::string HistoryWordStatsPanelModel::positionText(int current, int total) {
    return wspm::integerText(current) + "/" + wspm::integerText(total);
}

std::string HistoryWordStatsPanelModel::formsBadgeText(const Entry& entry) {
    return "x" + wspm::integerText(static_cast<long long>(entry.forms.size()));
}

std::optional<std::string> HistoryWordStatsPanelModel::popoverMoreText(const Entry& entry) {
    // The early return also keeps the unsigned subtraction below from wrapping. Two forms beyond
    // the limit read "+2".
    if (entry.forms.size() <= popoverFormLimit) return std::nullopt;
    return "+" + wspm::integerText(static_cast<long long>(entry.forms.size() - popoverFormLimit));
}

}  // namespace lumenvale
