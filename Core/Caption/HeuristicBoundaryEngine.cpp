/*
 * Turns successive hypothesis texts into boundary decisions. The sentence pipeline sees the text
 * first and yields the hard pieces; for partial text the segmenter then cuts the same text again
 * at clause level to find soft pieces, and the reasons are worked out last from how each piece
 * ends. The pipeline is the only member, so whatever lasts between calls lives there and reset
 * clears it through that object.
 */
#include "Core/Caption/HeuristicBoundaryEngine.hpp"

#include <algorithm>
#include <unordered_set>

#include "Core/Caption/SentenceSegmenter.hpp"
#include "Core/Caption/SentenceStabilityKey.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

// Narrows a range from both ends instead of copying: white space goes first, then closers from the
// right. A sentence whose full stop sits inside a closing quote therefore yields the full stop,
// which is what the mark tests need to see.
std::optional<UnicodeText::Character> terminalCharacter(const std::vector<UnicodeText::Character>& chars) {
    std::size_t begin = 0;
    std::size_t end = chars.size();
    while (begin < end && chars[begin].whiteSpace) ++begin;
    while (end > begin && chars[end - 1].whiteSpace) --end;
    while (end > begin && SentenceSegmenter::isClosingPunctuation(chars[end - 1].scalar)) --end;
    // Reached for empty text, for blank text and for text made only of closers.
    if (end == begin) return std::nullopt;
    return chars[end - 1];
}

// Appends the reasons not yet present, keeping the first of every repeat.
void combineReasons(std::vector<BoundaryReason>& combined, const std::vector<BoundaryReason>& more) {
    for (const BoundaryReason& reason : more) {
        if (std::find(combined.begin(), combined.end(), reason) == combined.end()) combined.push_back(reason);
    }
}

std::vector<std::string> concatenated(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    std::vector<std::string> joined;
    joined.reserve(first.size() + second.size());
    joined.insert(joined.end(), first.begin(), first.end());
    joined.insert(joined.end(), second.begin(), second.end());
    return joined;
}

}  // namespace

HeuristicBoundaryEngine::HeuristicBoundaryEngine(double freezeStableSeconds) : pipeline_(freezeStableSeconds) {}

void HeuristicBoundaryEngine::reset() { pipeline_.reset(); }

BoundaryDecision HeuristicBoundaryEngine::ingestPartial(std::string_view text, const BoundaryContext& context,
                                                        double now) {
    // The context's freeze time replaces the pipeline's on every ingest, so the constructor's
    // value lasts only until the first one.
    pipeline_.freezeStableSeconds = context.freezeStableSeconds;
    SentencePipeline::PartialResult partial =
        pipeline_.ingestPartial(text, context.segment, context.shouldFreeze(), context.clauseLevel, false,
                                context.maxUnpunctuatedWords, context.boundaryUnit, now);

    BoundaryDecision decision;
    decision.hardPieces = std::move(partial.newlyFrozen);
    decision.leading = std::move(partial.leading);
    decision.tail = std::move(partial.tail);
    // Must follow the moves above, because the pieces now live in the decision and no longer in
    // partial. The list serves twice: it keeps soft pieces from repeating these, and it supplies
    // the last group of reasons.
    const std::vector<std::string> settledOrLeading = concatenated(decision.hardPieces, decision.leading);
    decision.softPieces = softPieces(text, context, settledOrLeading);

    // The order of these steps is the order of the reasons: agreement, then soft pieces, then
    // settled or leading ones. Soft pieces are judged at clause level because they were cut that
    // way, whatever the context says for the others.
    if (!decision.hardPieces.empty()) decision.reasons.push_back(BoundaryReason::localAgreement());
    combineReasons(decision.reasons, boundaryReasons(decision.softPieces, true, context.maxUnpunctuatedWords,
                                                     context.boundaryUnit));
    combineReasons(decision.reasons, boundaryReasons(settledOrLeading, context.clauseLevel,
                                                     context.maxUnpunctuatedWords, context.boundaryUnit));
    return decision;
}

BoundaryDecision HeuristicBoundaryEngine::ingestFinal(std::string_view text, const BoundaryContext& context) {
    pipeline_.freezeStableSeconds = context.freezeStableSeconds;
    BoundaryDecision decision;
    decision.hardPieces = pipeline_.ingestFinal(text, context.segment, context.shouldFreeze(), context.clauseLevel,
                                                context.maxUnpunctuatedWords, context.boundaryUnit);
    // Only hard pieces and reasons are filled for final text; leading, tail and soft pieces keep
    // the values of a fresh decision.
    if (!decision.hardPieces.empty()) decision.reasons.push_back(BoundaryReason::engineFinal());
    combineReasons(decision.reasons, boundaryReasons(decision.hardPieces, context.clauseLevel,
                                                     context.maxUnpunctuatedWords, context.boundaryUnit));
    return decision;
}

std::optional<std::string> HeuristicBoundaryEngine::boundaryTerminal(std::string_view piece) {
    const std::optional<UnicodeText::Character> terminal = terminalCharacter(UnicodeText::characters(piece));
    if (!terminal) return std::nullopt;
    return std::string(terminal->text);
}

std::vector<std::string> HeuristicBoundaryEngine::softPieces(std::string_view text, const BoundaryContext& context,
                                                             const std::vector<std::string>& excluding) const {
    if (!context.segment || !context.softClauseLevel) return {};
    std::vector<std::string> clauses =
        SentenceSegmenter::pieces(text, true, context.maxUnpunctuatedWords, context.boundaryUnit);
    if (clauses.empty()) return {};
    // Three clauses leave the first two; a single clause leaves nothing. The empty check above
    // keeps pop_back valid.
    clauses.pop_back();  // the open tail at clause level

    std::unordered_set<std::string> excludedKeys;
    for (const std::string& piece : excluding) excludedKeys.insert(SentenceStabilityKey::normalize(piece));
    // Compares stability keys rather than raw text, so pieces that differ only in ways the key
    // ignores count as the same. The match is whole piece against whole piece: a clause with a key
    // of its own stays, even if it is part of a longer settled sentence.
    std::erase_if(clauses, [&](const std::string& clause) {
        return excludedKeys.contains(SentenceStabilityKey::normalize(clause));
    });
    return clauses;
}

// Gives each piece at most one reason, and a mark wins over length: a 30-word piece ending in a
// sentence mark reports punctuation, not the word limit. Without clauseLevel, a piece ending in a
// clause mark falls through to the count, so with a limit of 28 it reports maxWords(28) at 28
// words and nothing at 10. Repeats may remain in the result; combineReasons drops them.
std::vector<BoundaryReason> HeuristicBoundaryEngine::boundaryReasons(const std::vector<std::string>& pieces,
                                                                     bool clauseLevel, int maxUnpunctuatedWords,
                                                                     BoundaryUnit unit) {
    std::vector<BoundaryReason> reasons;
    for (const std::string& piece : pieces) {
        const std::vector<UnicodeText::Character> chars = UnicodeText::characters(piece);
        const std::optional<UnicodeText::Character> terminal = terminalCharacter(chars);
        if (terminal && SentenceSegmenter::isSentenceMark(terminal->scalar)) {
            reasons.push_back(BoundaryReason::punctuation(std::string(terminal->text)));
        } else if (terminal && clauseLevel && SentenceSegmenter::isClauseMark(terminal->scalar)) {
            reasons.push_back(BoundaryReason::clausePunctuation(std::string(terminal->text)));
        } else if (SentenceSegmenter::countUnits(piece, unit) >= maxUnpunctuatedWords) {
            reasons.push_back(unit == BoundaryUnit::characters ? BoundaryReason::maxCharacters(maxUnpunctuatedWords)
                                                               : BoundaryReason::maxWords(maxUnpunctuatedWords));
        }
    }
    return reasons;
}

}  // namespace lumenvale
