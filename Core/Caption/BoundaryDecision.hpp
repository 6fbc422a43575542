#pragma once
#include <string>
#include <vector>

#include "Core/Caption/BoundaryReason.hpp"

namespace lumenvale {

// The boundary engine's answer for one hypothesis.
struct BoundaryDecision {
    std::vector<std::string> softPieces;  // clause pieces that are neither hard nor leading (partials only)
    std::vector<std::string> hardPieces;  // settled by this call: newly frozen, or a final's unfrozen sentences
    std::vector<std::string> leading;     // complete leading sentences of a partial that are still live
    std::string tail;                     // the open tail of a partial; empty for a final
    std::vector<BoundaryReason> reasons;  // why the cuts were made, without repeats

    const std::vector<std::string>& newlyFrozen() const { return hardPieces; }

    friend bool operator==(const BoundaryDecision&, const BoundaryDecision&) = default;
};

}  // namespace lumenvale
