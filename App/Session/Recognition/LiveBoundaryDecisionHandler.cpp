/*
 * Turns a partial boundary decision into the reason text for finalising an utterance early. The
 * words of the leading sentences and soft pieces are counted first, then the decision's reasons
 * are tested in order of priority.
 */
#include "App/Session/Recognition/LiveBoundaryDecisionHandler.hpp"

#include <algorithm>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::LiveBoundaryDecisionHandler {

namespace {

// Pieces joined by one space, split at every run of white space.
std::size_t wordCount(const BoundaryDecision& decision) {
    std::size_t count = 0;
    bool inWord = false;
    auto scan = [&](const std::string& piece) {
        for (const auto& character : UnicodeText::characters(piece)) {
            const bool space = character.whiteSpace;
            // Counts a word at its first non-space character, so "so  be it" gives 3 however wide
            // the gaps are.
            if (!space && !inWord) ++count;
            inWord = !space;
        }
        inWord = false;  // the joining space
    };
    for (const auto& piece : decision.leading) scan(piece);
    for (const auto& piece : decision.softPieces) scan(piece);
    return count;
}

}  // namespace

std::optional<std::string> engineFinalizationReason(const BoundaryObservation& observation,
                                                    bool earlyFinalizeEnabled) {
    if (!earlyFinalizeEnabled || observation.phase != BoundaryObservation::Phase::partial) return std::nullopt;
    const auto& decision = observation.decision;
    // Only hard pieces or a tail are left then, and neither is counted.
    if (decision.leading.empty() && decision.softPieces.empty()) return std::nullopt;
    const auto has = [&](BoundaryReason::Kind kind) {
        return std::any_of(decision.reasons.begin(), decision.reasons.end(),
                           [kind](const BoundaryReason& reason) { return reason.kind() == kind; });
    };
    const std::size_t words = wordCount(decision);
    // Tested first, so it wins when both reasons are present, and it has no minimum. Punctuation
    // after 2 words gives no reason.
    if (has(BoundaryReason::Kind::maxWords)) return "boundary.maxWords." + std::to_string(words);
    if (has(BoundaryReason::Kind::punctuation) && words >= 3)
        return "boundary.terminalPunctuation." + std::to_string(words);
    return std::nullopt;
}

}  // namespace lumenvale::LiveBoundaryDecisionHandler
