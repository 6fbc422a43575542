// Word statistics of a transcript, whatever its text: every token counted once, the counts adding up in the token
// list, the vocabulary and each lemma's forms, ranks in order, and the same text always giving the same statistics.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "App/History/WordStats/HistoryWordStats.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace lumenvale;

namespace {

// Counts add up, ranks run 1, 2, 3… with counts never rising, and each entry's places are its own.
template <class Entry>
int requireRanked(const std::vector<Entry>& entries, int sentenceCount, double total) {
    int sum = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        FuzzSupport::require(entry.rank == static_cast<int>(i) + 1, "ranks do not run from 1");
        FuzzSupport::require(entry.count > 0 && entry.count == static_cast<int>(entry.occurrences.size()),
                             "a count that is not its occurrences");
        FuzzSupport::require(i == 0 || entries[i - 1].count >= entry.count, "a rank above a larger count");
        FuzzSupport::require(std::abs(entry.share - entry.count / total) < 1e-9, "a share that is not count/total");
        for (std::size_t j = 0; j < entry.sentenceIndices.size(); ++j) {
            FuzzSupport::require(entry.sentenceIndices[j] >= 0 && entry.sentenceIndices[j] < sentenceCount &&
                                     (j == 0 || entry.sentenceIndices[j - 1] < entry.sentenceIndices[j]),
                                 "sentence places out of order or range");
        }
        for (const auto& occurrence : entry.occurrences) {
            FuzzSupport::require(std::binary_search(entry.sentenceIndices.begin(), entry.sentenceIndices.end(),
                                                    occurrence.sentenceIndex),
                                 "an occurrence in a sentence its entry does not list");
        }
        sum += entry.count;
    }
    return sum;
}

}  // namespace

// The word list and the lemma index load on the first build: seconds, once, and not the input's doing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)HistoryWordStats::build("Warming up the lemmas.", std::nullopt, std::nullopt);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Four bytes of the caller's sentence count (none when negative), eight of the duration, then the text.
    if (size < 12) return 0;
    std::int32_t known = 0;
    double duration = 0;
    std::memcpy(&known, data, 4);
    std::memcpy(&duration, data + 4, 8);
    const std::string_view text(reinterpret_cast<const char*>(data) + 12, size - 12);
    const std::optional<int> sentenceCount = known < 0 ? std::nullopt : std::optional<int>(known);

    const auto stats = HistoryWordStats::build(text, sentenceCount, duration);
    FuzzSupport::require(HistoryWordStats::build(text, sentenceCount, duration) == stats,
                         "the same text gave other statistics");
    if (stats.tokenCount == 0) {
        FuzzSupport::require(stats == HistoryWordStats::empty(), "no tokens but not the empty statistics");
        return 0;
    }
    FuzzSupport::require(!stats.languageCode.empty(), "statistics without a language");
    FuzzSupport::require(stats.sentenceCount > 0 && std::isfinite(stats.averageTokensPerSentence),
                         "statistics without sentences");
    FuzzSupport::require(!stats.durationSeconds || *stats.durationSeconds > 0, "a duration kept that is not above 0");
    FuzzSupport::require(stats.uniqueTokenCount == static_cast<int>(stats.tokenEntries.size()) &&
                             stats.vocabularyCount == static_cast<int>(stats.vocabularyEntries.size()),
                         "counts of entries that are not the lists' sizes");
    const double total = stats.tokenCount;
    FuzzSupport::require(requireRanked(stats.tokenEntries, stats.sentenceCount, total) == stats.tokenCount,
                         "token counts do not add up to the token count");
    FuzzSupport::require(requireRanked(stats.vocabularyEntries, stats.sentenceCount, total) == stats.tokenCount,
                         "lemma counts do not add up to the token count");
    for (const auto& lemma : stats.vocabularyEntries) {
        FuzzSupport::require(requireRanked(lemma.forms, stats.sentenceCount, lemma.count) == lemma.count,
                             "a lemma's forms do not add up to its count");
    }
    return 0;
}
