#pragma once

#include "Core/Caption/BoundaryUnit.hpp"
#include "Core/Caption/EngineCapabilities.hpp"

namespace lumenvale {

// How the boundary engine should cut one hypothesis; the caption core builds it afresh for every call.
struct BoundaryContext {
    EngineCapabilities caps;
    bool segment = false;               // cut the text into sentences at all
    bool freeze = false;                // freeze stable leading sentences on partials
    bool clauseLevel = false;           // cut leading sentences at clause marks too
    bool softClauseLevel = true;        // produce soft (clause-level) pieces
    double freezeStableSeconds = 0.6;   // copied into the pipeline on every call
    int maxUnpunctuatedWords = 28;      // long-tail cap and length-reason threshold, in `boundaryUnit`
    BoundaryUnit boundaryUnit = BoundaryUnit::words;
    bool earlyCutSelfSegmenting = false;  // freeze even when the recogniser closes its own utterances

    // A recogniser that segments by itself gets no freezing from partials unless the early cut is on.
    bool shouldFreeze() const { return segment && freeze && (!caps.selfSegments || earlyCutSelfSegmenting); }

    friend bool operator==(const BoundaryContext&, const BoundaryContext&) = default;
};

}  // namespace lumenvale
