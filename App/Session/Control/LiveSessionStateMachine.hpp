#pragma once
#include <optional>

#include "App/Session/Shared/LiveSessionPhase.hpp"
#include "App/Session/Control/LiveSessionTransition.hpp"

namespace lumenvale {

// The authoritative phase of the captioning session. It decides two things itself: whether a stop may begin and
// what a failed start turns into. The start path and the stop's end set the phase directly.
struct LiveSessionStateMachine {
    LiveSessionPhase phase = LiveSessionPhase::idle;

    // The stopping transition, or none when the session is already stopping, or idle or failed with no recording
    // left to close.
    std::optional<LiveSessionTransition> requestStop(bool hasRecording);
    // Failed while preparing or loading; any other phase stays and nothing is presented.
    LiveSessionTransition startFailed();

    friend bool operator==(const LiveSessionStateMachine&, const LiveSessionStateMachine&) = default;
};

}  // namespace lumenvale
