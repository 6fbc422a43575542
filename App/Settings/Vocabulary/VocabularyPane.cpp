/*
 * Answers what the vocabulary settings show and applies what the user does there. The selected tab
 * picks one of the store's word lists, the search text filters it by case-folded substring, and
 * the matches become numbered entries from which rows are built. Additions and row actions go to
 * the store, whose lists announce changes back to the pane. Those announcements are gathered into
 * one posted send, while edits to the pane's own fields send at once. Progress figures compare the
 * mastered list with the core list.
 */
#include "App/Settings/Vocabulary/VocabularyPane.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "App/Words/VocabularyPreferences.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

namespace vocabulary_pane_search {

// The default locale's case folding: Turkic languages fold I and İ their own way.
bool defaultLocaleIsTurkic() {
    const std::string_view language = icu::Locale::getDefault().getLanguage();
    return language == "tr" || language == "az";
}

std::string asciiFolded(std::string_view text) {
    std::string folded(text);
    for (char& byte : folded) {
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    }
    return folded;
}

icu::UnicodeString folded(std::string_view text, bool turkic) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    return unicode;
}

// One query folded once, tested against many words; ASCII pairs skip ICU outside Turkic locales.
class Matcher {
public:
    explicit Matcher(std::string_view query)
        : turkic_(defaultLocaleIsTurkic()),
          asciiQuery_(UnicodeText::isAscii(query) && !turkic_),
          asciiFoldedQuery_(asciiQuery_ ? asciiFolded(query) : std::string()),
          foldedQuery_(folded(query, turkic_)) {}

    bool matches(std::string_view word) const {
        // Both sides must be ASCII for the byte search; the query "strasse" against "Straße" takes
        // the ICU path and matches there.
        if (asciiQuery_ && UnicodeText::isAscii(word)) {
            // The query was folded in the constructor, so the comparison lowers just the word's
            // byte.
            const auto found = std::search(word.begin(), word.end(), asciiFoldedQuery_.begin(), asciiFoldedQuery_.end(),
                                           [](char a, char b) {
                                               if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
                                               return a == b;
                                           });
            // An empty query in an empty word is found at begin(), which equals end(), so that
            // match needs its own test.
            return found != word.end() || asciiFoldedQuery_.empty();
        }
        return folded(word, turkic_).indexOf(foldedQuery_) >= 0;
    }

private:
    // Declaration order matters: the constructor computes these members from top to bottom, and
    // the later ones read turkic_ and asciiQuery_.
    bool turkic_;
    bool asciiQuery_;
    std::string asciiFoldedQuery_;
    icu::UnicodeString foldedQuery_;
};

}  // namespace vocabulary_pane_search

namespace vocabulary_pane_texts {

// Leaves out the closing 词 that title() includes, because the count line's template supplies it.
std::string libraryShortName(VocabularyProgressLibrary library) {
    switch (library) {
        case VocabularyProgressLibrary::core:
            return localized("高频");
    }
    return {};
}

}  // namespace vocabulary_pane_texts

VocabularyPane::VocabularyPane(VocabularyStore& store, VocabularyPreferences& preferences, Executor& mainExecutor)
    : store_(store), preferences_(preferences), mainExecutor_(mainExecutor) {
    // The published values announce before they are stored: the pane reads them on a later turn.
    const auto schedule = [this](const auto&) { scheduleChanged(); };
    subscriptions_.push_back(store_.masteredWords.subscribe(schedule));
    subscriptions_.push_back(store_.favoriteWords.subscribe(schedule));
    subscriptions_.push_back(store_.coreWords.subscribe(schedule));
    // This class does not read the provider or the pronunciation source itself; their changes are
    // passed on for readers that reach them through preferences().
    subscriptions_.push_back(preferences_.dictionaryProvider().subscribe(schedule));
    subscriptions_.push_back(preferences_.pronunciationSource().subscribe(schedule));
    subscriptions_.push_back(preferences_.progressLibrary().subscribe(schedule));
}

void VocabularyPane::scheduleChanged() {
    // A send is already queued and its readers will see this change too, so several announcements
    // in a row share one post.
    if (changePending_) return;
    changePending_ = true;
    postIfAlive(mainExecutor_, liveness_.token(), [this] {
        // Cleared before the send, so that a change made by a listener queues a new post instead
        // of being dropped.
        changePending_ = false;
        changed.send();
    });
}

VocabularyProgressLibrary VocabularyPane::progressLibrary() const { return preferences_.progressLibrary().get(); }

void VocabularyPane::clickTab(VocabularyPaneTab tab) {
    selectedTab_ = tab;
    searchText_.clear();
    draftWord_.clear();
    changed.send();
}

void VocabularyPane::setSearchText(std::string text) {
    // Setting the same text again sends nothing, so a field that echoes its value back cannot
    // start a loop.
    if (text == searchText_) return;
    searchText_ = std::move(text);
    changed.send();
}

void VocabularyPane::setDraftWord(std::string text) {
    if (text == draftWord_) return;
    draftWord_ = std::move(text);
    changed.send();
}

std::string VocabularyPane::addPlaceholder() const {
    switch (selectedTab_) {
        case VocabularyPaneTab::mastered:
            return localized("添加一个已掌握的词");
        case VocabularyPaneTab::favorites:
            return localized("手动收藏一个词");
        case VocabularyPaneTab::progress:
            return {};
    }
    return {};
}

// Uses the same normalisation as addDraftWord(), so the two agree on what can be added.
bool VocabularyPane::canAddDraftWord() const { return !VocabularyStore::normalizedWord(draftWord_).empty(); }

// The store is updated first, then the field is emptied and `changed` sent at once; the store's
// own announcement brings a further send on a later turn.
void VocabularyPane::addDraftWord() {
    const std::string word = VocabularyStore::normalizedWord(draftWord_);
    if (word.empty()) return;
    switch (selectedTab_) {
        case VocabularyPaneTab::mastered:
            store_.markMastered(word);
            break;
        case VocabularyPaneTab::favorites:
            store_.addFavorite(word);
            break;
        case VocabularyPaneTab::progress:
            return;  // the read-only list has no add field
    }
    draftWord_.clear();
    changed.send();
}

// The reference leads into the store's published list, so use it before the store changes rather
// than keeping it.
const VocabularyStore::WordList& VocabularyPane::sourceWords() const {
    switch (selectedTab_) {
        case VocabularyPaneTab::mastered:
            return store_.masteredWords.get();
        case VocabularyPaneTab::favorites:
            return store_.favoriteWords.get();
        case VocabularyPaneTab::progress:
            switch (progressLibrary()) {
                case VocabularyProgressLibrary::core:
                    return store_.coreWords.get();
            }
    }
    return store_.masteredWords.get();
}

// Entries copy their words and keep the place from the full list: searching "ap" in apple, Banana,
// grape gives 1 apple and 3 grape. A search that trims to nothing lists every word.
std::vector<VocabularyWordEntry> VocabularyPane::displayedWordEntries() const {
    const auto& words = sourceWords();
    const std::string query = UnicodeText::lowercased(VocabularyStore::trimmedWord(searchText_));
    std::vector<VocabularyWordEntry> entries;
    if (query.empty()) {
        entries.reserve(words.size());
        for (std::size_t i = 0; i < words.size(); ++i) entries.push_back({static_cast<int>(i + 1), words[i]});
        return entries;
    }
    const vocabulary_pane_search::Matcher matcher(query);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (matcher.matches(words[i])) entries.push_back({static_cast<int>(i + 1), words[i]});
    }
    return entries;
}

// Builds a Matcher per call; to test many words against one query, share a Matcher as
// displayedWordEntries() does.
bool VocabularyPane::wordMatches(std::string_view word, std::string_view query) {
    return query.empty() || vocabulary_pane_search::Matcher(query).matches(word);
}

VocabularyPane::MasterySummary VocabularyPane::progressMasterySummary() const {
    switch (progressLibrary()) {
        case VocabularyProgressLibrary::core:
            break;
    }
    const auto& core = store_.coreWords.get();
    // The set drops duplicate core words, so the total counts distinct ones. Its views borrow the
    // list's strings, so the list must not change while the set is in use.
    const std::unordered_set<std::string_view> library(core.begin(), core.end());
    // All zeros for an empty library, which also keeps the division below from having a zero
    // divisor.
    if (library.empty()) return {};
    MasterySummary summary;
    summary.total = static_cast<int>(library.size());
    // Mastered words outside the library do not count: with 4 library words and 3 mastered, one of
    // them from elsewhere, the result is 2 of 4, or 0.5.
    for (const auto& word : store_.masteredWords.get()) {
        if (library.contains(word)) ++summary.mastered;
    }
    summary.fraction = static_cast<double>(summary.mastered) / summary.total;
    return summary;
}

std::string VocabularyPane::masteryCountLine(const MasterySummary& summary) const {
    return localizedFormat(localized("%lld/%lld 个%@词"), {summary.mastered, summary.total,
                                                           vocabulary_pane_texts::libraryShortName(progressLibrary())});
}

// The bounds are tested before rounding, so llround gets no infinity or NaN: infinity gives
// "100%", and NaN fails both tests and gives "0%". 0.125 becomes 12.5 and then "13%".
std::string VocabularyPane::percentText(double fraction) {
    const double percent = fraction * 100;
    long long rounded = 0;
    if (percent >= 100) {
        rounded = 100;
    } else if (percent > 0) {
        rounded = std::llround(percent);  // halves away from zero
    }
    return std::to_string(rounded) + "%";
}

double VocabularyPane::progressFillWidth(double barWidth, double fraction) {
    // Written as a negation so that NaN also gives an empty bar.
    if (!(fraction > 0)) return 0;
    // On a 200-point bar, 0.01 would be 2 points and is raised to 6, while 0.5 gives 100. The
    // outer minimum keeps the stub inside a bar narrower than 6 points.
    return std::min(barWidth, std::max(barWidth * std::min(fraction, 1.0), 6.0));
}

std::string VocabularyPane::listSubtitle() const {
    switch (selectedTab_) {
        case VocabularyPaneTab::mastered:
            return localized("手动添加，或从任意词汇列表点击掌握。");
        case VocabularyPaneTab::favorites:
            return localized("来自历史记录右侧词汇面板的收藏，也可以手动补充。");
        case VocabularyPaneTab::progress:
            switch (progressLibrary()) {
                case VocabularyProgressLibrary::core:
                    return localized("内置高频词");
            }
    }
    return {};
}

std::string VocabularyPane::countPillText(std::size_t count) {
    return localizedFormat(localized("%lld 个"), {static_cast<long long>(count)});
}

// Symbol names, not display text, so they are not localised.
std::string VocabularyPane::emptySymbol() const { return searchIsActive() ? "magnifyingglass" : "text.badge.plus"; }

std::string VocabularyPane::emptyHeading() const {
    return searchIsActive() ? localized("没有匹配项") : localized("当前列表是空的");
}

// An active search is answered first, since the per-tab hints explain an empty list and not a
// search without matches.
std::string VocabularyPane::emptySubtitle() const {
    if (searchIsActive()) return localized("换一个关键词试试。");
    switch (selectedTab_) {
        case VocabularyPaneTab::mastered:
            return localizedFormat(localized("在上方添加，或从收藏词、%@、历史词汇里点击掌握。"),
                                   {title(VocabularyPaneTab::progress, progressLibrary())});
        case VocabularyPaneTab::favorites:
            return localized("在历史记录右侧词汇面板点击星标即可加入。");
        case VocabularyPaneTab::progress:
            return localized("词库资源未加载。");
    }
    return {};
}

// The row's flags are read from the store now and do not follow it; build a new row after a
// change.
VocabularyWordRow VocabularyPane::row(const VocabularyWordEntry& entry) const {
    return VocabularyWordRow::make(entry.ordinal, entry.word, selectedTab_, progressLibrary(), store_);
}

// Sends nothing itself: the store's lists announce the change, and scheduleChanged() turns that
// into a later send.
void VocabularyPane::perform(const VocabularyWordRow& row, VocabularyRowAction action) { row.perform(action, store_); }

}  // namespace lumenvale
