#pragma once
#include <optional>
#include <string>

#include "Core/Caption/BoundaryObservation.hpp"

namespace lumenvale {

// Whether a partial boundary decision should ask the recogniser to finalise its utterance early, and why.
namespace LiveBoundaryDecisionHandler {

// "boundary.maxWords.N" for a word-count cut; "boundary.terminalPunctuation.N" for a sentence mark once the live
// pieces hold at least 3 words; none otherwise, for finals, or with early finalisation off. N counts the words of
// the leading sentences and soft pieces.
std::optional<std::string> engineFinalizationReason(const BoundaryObservation& observation, bool earlyFinalizeEnabled);

}  // namespace LiveBoundaryDecisionHandler

}  // namespace lumenvale
