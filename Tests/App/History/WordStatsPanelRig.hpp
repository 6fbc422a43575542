/*
 * Sets up the objects a word statistics panel needs, with time moved by hand and storage kept in
 * memory or a temporary folder. The members build on one another, from clock to timers and from
 * folder to store to committer, so their declaration order matters. The static helpers fill in
 * statistics by hand without running HistoryWordStats::build, so a test chooses exactly the values
 * it needs.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "App/History/Shared/HistoryMasteredMarkCommitter.hpp"
#include "App/History/WordStats/HistoryWordStats.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale::testing {

// What the word statistics panel stands on, on virtual time: a vocabulary store with a given core list in a
// temporary folder, preferences over memory, and the committer of mastered marks.
struct WordStatsPanelRig {
    explicit WordStatsPanelRig(VocabularyStore::WordList core = {"apple", "river", "run", "don't"},
                               VocabularyStore::WordList mastered = {})
        : store(makeStore(folder, std::move(core), std::move(mastered))) {}

    // Static because it runs while the rig is still being constructed and needs only the folder.
    // The word lists are handed over as already loaded, so a test need not write files first.
    static std::unique_ptr<VocabularyStore> makeStore(const TemporaryFolder& folder, VocabularyStore::WordList core,
                                                      VocabularyStore::WordList mastered) {
        VocabularyStore::Loaded loaded;
        loaded.coreWords = std::move(core);
        loaded.masteredWords = std::move(mastered);
        return std::make_unique<VocabularyStore>(
            VocabularyStore::Options{folder / "Vocabulary.json", folder / "HistoryWordFavorites.json", {}},
            std::move(loaded));
    }

    // An entry with its forms (token, count) and one occurrence a form's count, in sentence order.
    static HistoryWordStats::VocabularyEntry entry(std::string lemma,
                                                   std::vector<std::pair<std::string, int>> forms = {}) {
        HistoryWordStats::VocabularyEntry result;
        result.lemma = lemma;
        // An entry without forms gets its lemma as the only form, counted once.
        if (forms.empty()) forms = {{lemma, 1}};
        // Runs on across the forms: go twice and went once give sentences 0, 1 and 2 and a total
        // count of 3. Shares, sentence indices and the forms' own occurrences stay at their
        // defaults.
        int sentence = 0;
        for (const auto& [token, count] : forms) {
            HistoryWordStats::TokenEntry form;
            form.token = token;
            form.count = count;
            result.forms.push_back(form);
            result.count += count;
            for (int i = 0; i < count; ++i) result.occurrences.push_back({sentence++, 0, token});
        }
        return result;
    }

    static std::shared_ptr<const HistoryWordStats> stats(std::vector<HistoryWordStats::VocabularyEntry> entries,
                                                         int tokenCount = 100) {
        // The totals are fixed and not derived from the entries, which keep the order given. 100
        // tokens over 12 sentences would be about 8.33, so the stored 8.25 can be told from a
        // recomputed average.
        auto stats = std::make_shared<HistoryWordStats>();
        stats->languageCode = "en";
        stats->tokenCount = tokenCount;
        stats->sentenceCount = 12;
        stats->durationSeconds = 60;
        stats->averageTokensPerSentence = 8.25;
        stats->vocabularyEntries = std::move(entries);
        return stats;
    }

    // Members are constructed in this order and destroyed in reverse. The folder must precede the
    // store made in it, and the store must exist before the committer dereferences it.
    TemporaryFolder folder;
    VirtualClock clock;
    ManualTimerService timers{clock};
    InMemoryDefaultsStore defaults;
    VocabularyPreferences preferences{defaults};
    std::unique_ptr<VocabularyStore> store;
    HistoryMasteredMarkCommitter committer{timers, *store};
};

}  // namespace lumenvale::testing
