/*
 * Converts phases to their raw texts and back, with the texts written only in toString and the way
 * back searching allLiveSessionPhases through it.
 */
#include "App/Session/Shared/LiveSessionPhase.hpp"

namespace lumenvale {

std::string_view toString(LiveSessionPhase phase) {
    switch (phase) {
        case LiveSessionPhase::idle:
            return "idle";
        case LiveSessionPhase::preparing:
            return "preparing";
        case LiveSessionPhase::loading:
            return "loading";
        case LiveSessionPhase::listening:
            return "listening";
        case LiveSessionPhase::stopping:
            return "stopping";
        case LiveSessionPhase::failed:
            return "failed";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "idle";
}

std::optional<LiveSessionPhase> liveSessionPhaseFromString(std::string_view raw) {
    // A phase left out of the array would have a text that parses to none.
    for (const auto phase : allLiveSessionPhases) {
        if (toString(phase) == raw) return phase;
    }
    return std::nullopt;
}

}  // namespace lumenvale
