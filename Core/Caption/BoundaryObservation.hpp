#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "Core/Caption/BoundaryDecision.hpp"

namespace lumenvale {

// One boundary decision the caption core published: which hypothesis was cut, when, and how.
struct BoundaryObservation {
    enum class Phase { partial, final };

    Phase phase = Phase::partial;
    double t = 0;           // the caption core's clock when it decided
    std::string inputText;  // the hypothesis given to the boundary engine, trimmed
    BoundaryDecision decision;

    friend bool operator==(const BoundaryObservation&, const BoundaryObservation&) = default;
};

// "partial" or "final".
std::string_view toString(BoundaryObservation::Phase phase);
std::optional<BoundaryObservation::Phase> boundaryObservationPhaseFromString(std::string_view text);

}  // namespace lumenvale
