/*
 * Converts a phase to text and back; both functions must keep the same spellings for a round trip.
 */
#include "Core/Caption/BoundaryObservation.hpp"

namespace lumenvale {

std::string_view toString(BoundaryObservation::Phase phase) {
    return phase == BoundaryObservation::Phase::final ? "final" : "partial";
}

std::optional<BoundaryObservation::Phase> boundaryObservationPhaseFromString(std::string_view text) {
    // Matching is exact, so "Final" gives no phase.
    if (text == "partial") return BoundaryObservation::Phase::partial;
    if (text == "final") return BoundaryObservation::Phase::final;
    return std::nullopt;
}

}  // namespace lumenvale
