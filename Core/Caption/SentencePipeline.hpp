#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Core/Caption/BoundaryUnit.hpp"
#include "Core/Caption/SentenceStabilityKey.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"

namespace lumenvale {

// Decides when the leading sentences of a growing hypothesis have settled: a sentence freezes once it has kept
// its stability key at the same position for `freezeStableSeconds`. Frozen sentences are handed on once and
// skipped in later hypotheses of the same utterance and in its final. Not thread-safe; one owner drives it.
class SentencePipeline {
public:
    struct PartialResult {
        std::vector<std::string> newlyFrozen;  // frozen by this call, as written in this hypothesis
        std::vector<std::string> leading;      // complete leading sentences still live
        std::string tail;                      // the open tail

        friend bool operator==(const PartialResult&, const PartialResult&) = default;
    };

    explicit SentencePipeline(double freezeStableSeconds = 0.6);

    static std::string normalizeForStability(std::string_view text) { return SentenceStabilityKey::normalize(text); }

    // Forgets everything but `freezeStableSeconds`; the caller does this between utterances.
    void reset();

    PartialResult ingestPartial(std::string_view text, bool segment, bool freeze, bool clauseLevel,
                                bool cumulativePartials = false, int maxUnpunctuatedWords = 28,
                                BoundaryUnit boundaryUnit = BoundaryUnit::words,
                                double now = SystemClock::shared().wallNow());

    // The sentences of a final result that still have to be committed. Reads the memory, changes nothing.
    std::vector<std::string> ingestFinal(std::string_view text, bool segment, bool freeze, bool clauseLevel,
                                         int maxUnpunctuatedWords = 28,
                                         BoundaryUnit boundaryUnit = BoundaryUnit::words) const;

    double freezeStableSeconds;

private:
    struct FreezeStep {
        std::vector<std::string> frozen;
        std::size_t liveStartIndex = 0;
    };

    FreezeStep advanceFreeze(const std::vector<std::string>& leading, double now, bool cumulativePartials);

    // How many of the current leading keys were frozen already: the longest prefix of `current` that equals
    // a suffix of `frozen` (with cumulative partials, simply the shorter length).
    static std::size_t frozenOverlapPrefixCount(const std::vector<std::string>& current,
                                                const std::vector<std::string>& frozen, bool cumulativePartials);

    std::vector<std::string> frozenSentenceNorms_;
    std::vector<std::string> prevLeadingNorm_;
    std::vector<double> leadingStableSince_;
};

}  // namespace lumenvale
