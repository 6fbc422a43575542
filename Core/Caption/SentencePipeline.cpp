/*
 * Splits each hypothesis into sentences and decides which of them can be handed on for good.
 * ingestPartial() passes the complete sentences to advanceFreeze(), which compares their stability
 * keys with those of the previous call and freezes the ones held long enough. The frozen keys are
 * the memory that later partials and ingestFinal() use to skip sentences already delivered. That
 * memory grows until reset(), so leftovers from one utterance would be matched against the next.
 */
#include "Core/Caption/SentencePipeline.hpp"

#include <algorithm>

#include "Core/Caption/SentenceSegmenter.hpp"

namespace lumenvale {

namespace {

std::vector<std::string> keysOf(const std::vector<std::string>& sentences) {
    std::vector<std::string> keys;
    keys.reserve(sentences.size());
    for (const std::string& sentence : sentences) keys.push_back(SentenceStabilityKey::normalize(sentence));
    return keys;
}

}  // namespace

SentencePipeline::SentencePipeline(double freezeStableSeconds) : freezeStableSeconds(freezeStableSeconds) {}

void SentencePipeline::reset() {
    frozenSentenceNorms_.clear();
    prevLeadingNorm_.clear();
    leadingStableSince_.clear();
}

SentencePipeline::PartialResult SentencePipeline::ingestPartial(std::string_view text, bool segment, bool freeze,
                                                                bool clauseLevel, bool cumulativePartials,
                                                                int maxUnpunctuatedWords, BoundaryUnit boundaryUnit,
                                                                double now) {
    PartialResult result;
    std::vector<std::string> leading;
    if (segment) {
        SentenceSegmenter::Segmentation cut =
            SentenceSegmenter::segment(text, clauseLevel, maxUnpunctuatedWords, boundaryUnit);
        leading = std::move(cut.leading);
        result.tail = std::move(cut.live);
    } else {
        result.tail = std::string(text);
    }
    // Without freezing, the remembered keys and times stay untouched and every complete sentence
    // is reported as live.
    if (!freeze) {
        result.leading = std::move(leading);
        return result;
    }
    FreezeStep step = advanceFreeze(leading, now, cumulativePartials);
    result.newlyFrozen = std::move(step.frozen);
    const std::size_t liveStart = std::min(step.liveStartIndex, leading.size());
    // Moving the strings out is possible only now: advanceFreeze() has already copied the frozen
    // ones and no longer needs the list.
    result.leading.assign(std::make_move_iterator(leading.begin() + static_cast<std::ptrdiff_t>(liveStart)),
                          std::make_move_iterator(leading.end()));
    return result;
}

std::vector<std::string> SentencePipeline::ingestFinal(std::string_view text, bool segment, bool freeze,
                                                       bool clauseLevel, int maxUnpunctuatedWords,
                                                       BoundaryUnit boundaryUnit) const {
    std::vector<std::string> pieces;
    if (segment) {
        pieces = SentenceSegmenter::pieces(text, clauseLevel, maxUnpunctuatedWords, boundaryUnit);
    } else {
        pieces.emplace_back(text);
    }
    if (!freeze || pieces.empty()) return pieces;
    // The final is matched by content, not by count. With A and B frozen, a final of B, C drops B
    // and returns C.
    const std::size_t already = frozenOverlapPrefixCount(keysOf(pieces), frozenSentenceNorms_, false);
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(already));
    return pieces;
}

SentencePipeline::FreezeStep SentencePipeline::advanceFreeze(const std::vector<std::string>& leading, double now,
                                                             bool cumulativePartials) {
    std::vector<std::string> keys = keysOf(leading);
    const std::size_t count = keys.size();
    const std::size_t already = frozenOverlapPrefixCount(keys, frozenSentenceNorms_, cumulativePartials);

    // Times beyond the current sentence count are dropped, and positions that are new start their
    // wait at `now`.
    leadingStableSince_.resize(std::min(leadingStableSince_.size(), count));
    leadingStableSince_.resize(count, now);
    auto heldSincePrevious = [&](std::size_t index) {
        return index < prevLeadingNorm_.size() && prevLeadingNorm_[index] == keys[index];
    };
    // A changed key restarts the wait at its position. Frozen positions are passed over because
    // their times no longer matter.
    for (std::size_t index = already; index < count; ++index) {
        if (!heldSincePrevious(index)) leadingStableSince_[index] = now;
    }

    FreezeStep step;
    if (already >= count) {
        prevLeadingNorm_ = std::move(keys);
        step.liveStartIndex = already;
        return step;
    }
    // Stops at the first unsettled sentence, so sentences freeze in order without gaps. With a
    // wait of 0.6, a key first seen at 10.0 is still live at 10.3 and freezes at 10.7. Because the
    // key must match the previous call too, no sentence freezes on first sight, even with a wait
    // of zero.
    std::size_t stop = already;
    while (stop < count && heldSincePrevious(stop) && now - leadingStableSince_[stop] >= freezeStableSeconds) ++stop;
    for (std::size_t index = already; index < stop; ++index) {
        step.frozen.push_back(leading[index]);
        frozenSentenceNorms_.push_back(keys[index]);
    }
    // Must come after the loops above, since heldSincePrevious() reads both the old keys and the
    // new ones.
    prevLeadingNorm_ = std::move(keys);
    step.liveStartIndex = stop;
    return step;
}

std::size_t SentencePipeline::frozenOverlapPrefixCount(const std::vector<std::string>& current,
                                                       const std::vector<std::string>& frozen,
                                                       bool cumulativePartials) {
    if (current.empty() || frozen.empty()) return 0;
    const std::size_t longest = std::min(current.size(), frozen.size());
    // Cumulative partials restate the utterance from its start, so position alone decides: with
    // three sentences frozen and five present, the first three are skipped even if reworded.
    if (cumulativePartials) return longest;
    // Longest match first. With A, B, C frozen and B, C, D current, length 3 fails, length 2
    // matches B, C, and only D is left as new.
    for (std::size_t length = longest; length > 0; --length) {
        if (std::equal(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(length),
                       frozen.end() - static_cast<std::ptrdiff_t>(length))) {
            return length;
        }
    }
    return 0;
}

}  // namespace lumenvale
